// The Week page's statistics and settings on the sample set in a real browser.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { storedDocument, text } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

// A Wednesday evening in Berlin: all six sample focus items are done (3 hours).
const evening = Date.parse("2025-03-12T21:40:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

async function openStats(options = {}) {
  const view = await harness.openPage({ clock: { time: evening, fixed: true }, ...options });
  await new PlannerPage(view.page).goToStats();
  return view;
}

const texts = (locator) =>
  locator.evaluateAll((els) => els.map((el) => el.textContent.replace(/\s+/g, " ").trim()));

/** Waits until the count-up has settled on `expected`. */
async function settles(locator, expected) {
  await locator
    .page()
    .waitForFunction(
      ([el, want]) => el.textContent.replace(/\s+/g, " ").trim() === want,
      [await locator.elementHandle(), expected],
      { timeout: 5_000 },
    );
}

describe("week statistics", () => {
  for (const colorScheme of ["light", "dark"]) {
    test(`shows the sample week and the settings (${colorScheme})`, async () => {
      const view = await openStats({ colorScheme });
      const { page } = view;
      try {
        const focus = page.locator(".week-focus");
        await settles(focus.locator(".big-number"), "3:00 / 28:00");
        assert.equal(await text(focus.locator(".pct")), "11%");
        assert.equal(await focus.locator(".week-bar").count(), 7);
        const today = focus.locator(".week-bar.is-today");
        assert.equal(await today.getAttribute("title"), "周三 3 小时");
        assert.equal(await text(today.locator(".week-bar-fill")), "3h");
        // Each bar's label sits under its track; the goal (4 hours) sets the scale.
        // Layout sizes, not drawn boxes: the fills may still be growing.
        const fillHeight = await today.locator(".week-bar-fill").evaluate((el) => el.offsetHeight);
        assert.equal(fillHeight, 105);
        const [trackTop, goalTop] = await focus.evaluate((el) => [
          el.querySelector(".week-bar-track").getBoundingClientRect().top,
          el.querySelector(".goal-line").getBoundingClientRect().top,
        ]);
        assert.ok(Math.abs(goalTop - trackTop) < 2, `goal line ${goalTop}, tracks ${trackTop}`);

        const ring = page.locator(".ring-card");
        await settles(ring.locator(".big-ring-center strong"), "75%");
        assert.equal(await text(ring.locator(".big-ring-center span")), "6 / 8 项");
        assert.deepEqual(await texts(ring.locator(".ring-facts > div")), [
          "0 节课",
          "3h 专注",
          "2 项待做",
        ]);
        const arc = await ring
          .locator(".ring-fill")
          .evaluate((el) => [getComputedStyle(el).stroke, getComputedStyle(el).fill]);
        assert.equal(arc[1], "none");
        assert.equal(arc[0], colorScheme === "dark" ? "rgb(165, 163, 255)" : "rgb(94, 92, 230)");

        const subjects = page.locator(".week-card", { hasText: "课程与爱好" });
        assert.deepEqual(await texts(subjects.locator(".donut-center > *")), ["3:00", "本周投入"]);
        assert.equal(await subjects.locator(".donut circle.draw").count(), 4);
        const rows = subjects.locator(".subject-line");
        assert.deepEqual(
          await rows.evaluateAll((els) =>
            els.map((el) => [...el.children].map((c) => c.textContent).join(" | ")),
          ),
          [
            "AI 导论 | 课程 | 50m",
            "高等数学 | 课程 | 1h 30m",
            "英语 | 课程 | 10m",
            "线性代数 | 还没开始 | 0m",
            "吉他 | 爱好 | 30m",
          ],
        );

        const quizzes = page.locator(".week-card", { hasText: "小测" });
        assert.deepEqual(await texts(quizzes.locator(".tl-badge")), [
          "3 天后",
          "6 天后",
          "11 天后",
          "13 天后",
        ]);
        assert.equal(await quizzes.locator(".tl-badge.is-soon").count(), 1);
        assert.equal(await quizzes.locator(".mini-ring").nth(1).getAttribute("title"), "准备 35%");

        // Outside the desktop host there is no update tile.
        assert.deepEqual(await texts(page.locator(".tile > .label")), [
          "每天专注目标",
          "作息",
          "数据",
        ]);
        assert.equal(await text(page.locator(".sleepbar-hours")), "睡 8 小时");
        assert.equal(await page.locator(".sleepbar-fill").count(), 2);

        await page.mouse.move(0, 0);
        await view.screenshot(`stats-${colorScheme}`);
        await page.locator(".content").evaluate((el) => el.scrollTo(0, el.scrollHeight));
        await view.screenshot(`stats-${colorScheme}-end`);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }

  test("stacks the cards in a narrow window", async () => {
    const view = await openStats({ viewport: { width: 900, height: 800 }, colorScheme: "dark" });
    const { page } = view;
    try {
      // Layout boxes, not drawn ones: the cards may still be rising into place.
      const box = (selector) =>
        page
          .locator(selector)
          .first()
          .evaluate((el) => ({
            top: el.offsetTop,
            height: el.offsetHeight,
            width: el.offsetWidth,
          }));
      const focus = await box(".week-focus");
      const ring = await box(".ring-card");
      assert.ok(ring.top >= focus.top + focus.height, "the completion card wraps below");
      assert.equal(ring.width, focus.width);
      const terms = await box(".tile-wide");
      const goal = await box(".tile");
      assert.ok(terms.width > goal.width * 1.9, "the terms tile spans both columns");
      await page.locator(".content").evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await view.screenshot("stats-narrow-dark-end");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("a new goal moves the statistics and the Today page", async () => {
    const view = await openStats({ reducedMotion: "reduce" });
    const { page } = view;
    try {
      const tile = page.locator(".tile", { hasText: "每天专注目标" });
      await tile.getByRole("button", { name: "增加" }).click();
      await tile.getByRole("button", { name: "增加" }).click();
      assert.equal(await text(tile.locator(".goal strong")), "5 小时");
      assert.equal(await text(tile.locator(".tile-hint")), "每周目标 35:00，30 分钟一档");
      assert.equal(await text(page.locator(".week-focus .big-number")), "3:00 / 35:00");
      assert.equal(await text(page.locator(".week-focus .pct")), "9%");
      assert.equal(await text(page.locator(".goal-line")), "目标 5:00");

      // The goal is stored and the Today page reads it.
      const stored = (await storedDocument(page)).settings;
      assert.deepEqual(stored, { goal: 300, bedtime: 1410, wake: 450 });
      await page
        .getByRole("navigation", { name: "视图" })
        .getByRole("button", { name: "今天" })
        .click();
      assert.match(await text(page.locator(".dial-card-head p")), /专注目标 5 小时/);

      // Back on the statistics, the bedtime field stores what is typed.
      await page
        .getByRole("navigation", { name: "视图" })
        .getByRole("button", { name: "本周" })
        .click();
      await page.getByRole("tab", { name: "统计与设置" }).click();
      const bedtime = page.getByLabel("睡觉");
      await bedtime.fill("22:45");
      await page.getByLabel("起床").fill("06:30");
      assert.equal(await text(page.locator(".sleepbar-hours")), "睡 7.8 小时");
      assert.equal(await bedtime.inputValue(), "22:45");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("clearing all data asks first and keeps the settings", async () => {
    const view = await openStats({ reducedMotion: "reduce", colorScheme: "dark" });
    const { page } = view;
    try {
      await page.getByRole("button", { name: "清空全部" }).click();
      const dialog = page.getByRole("alertdialog");
      await dialog.waitFor();
      assert.equal(await text(dialog.getByRole("heading")), "清空全部数据？");
      await dialog.getByRole("button", { name: "清空" }).click();
      await dialog.waitFor({ state: "detached" });
      assert.equal(await text(page.locator(".week-focus .big-number")), "0:00 / 28:00");
      assert.equal(await text(page.locator(".big-ring-center span")), "0 / 0 项");
      assert.deepEqual(await texts(page.locator(".week-card .empty strong")), [
        "还没有课程",
        "近期没有小测",
      ]);
      const stored = await storedDocument(page);
      assert.equal(stored.items.length, 0);
      assert.deepEqual(stored.settings, { goal: 240, bedtime: 1410, wake: 450 });
      await view.screenshot("stats-empty-dark");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });
});
