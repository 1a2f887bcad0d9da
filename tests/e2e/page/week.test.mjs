// The Week page in a real browser: the calendar of the sample week, and a
// term whose timetable puts lessons on it.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { storedDocument } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

// A Wednesday at 10:50 in Berlin on the sample set.
const morning = Date.parse("2025-03-12T10:50:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

async function openWeek(options = {}) {
  const view = await harness.openPage({ clock: { time: morning, fixed: true }, ...options });
  await new PlannerPage(view.page).goToWeek();
  return view;
}

const text = (locator) => locator.evaluate((el) => el.innerText.replace(/\s+/g, " ").trim());

describe("week page", () => {
  for (const colorScheme of ["light", "dark"]) {
    test(`lays out the sample week (${colorScheme})`, async () => {
      const view = await openWeek({ colorScheme });
      const { page } = view;
      try {
        assert.equal(await text(page.locator(".page-head .eyebrow")), "3月10日 – 3月16日");
        assert.equal(await text(page.locator(".wk-head h2")), "2025年 3月10日 – 3月16日");
        assert.equal(await text(page.locator(".wk-head p")), "0 节课 · 计划专注 3 小时");
        assert.equal(await text(page.locator(".wk-day.is-today")), "周三 12");

        const today = page.locator(".wk-col.is-today");
        const blocks = today.locator(".wk-block");
        assert.equal(await blocks.count(), 8);
        assert.equal(await page.locator(".wk-block").count(), 8);
        assert.equal(await page.locator(".wk-now").count(), 1);

        // Geometry against the grid: 46 pixels an hour from 07:00.
        const grid = await page.locator(".wk-grid").boundingBox();
        const lesson = await blocks.filter({ hasText: "高数课" }).boundingBox();
        assert.ok(Math.abs(lesson.y - grid.y - 46) < 1, `lesson top ${lesson.y - grid.y}`);
        assert.ok(Math.abs(lesson.height - (95 / 60) * 46 + 2) < 1);
        assert.equal(Math.round(grid.height), 782);
        const now = await page.locator(".wk-now").boundingBox();
        assert.ok(
          Math.abs(now.y + 1 - grid.y - (230 / 60) * 46) < 1.5,
          `now line ${now.y - grid.y}`,
        );
        assert.equal(await page.locator(".wk-scroll").evaluate((el) => el.scrollTop), 38);

        // Over items fade; the short one shows its title only, on one line.
        const past = await blocks.filter({ hasText: "AI 概念卡片" }).getAttribute("class");
        assert.equal(past, "wk-block kind-focus is-short is-compact is-done is-past");
        assert.equal(
          await blocks.filter({ hasText: "单词复盘" }).locator(".wk-block-time").count(),
          0,
        );
        const life = blocks.filter({ hasText: "准备下周课表" });
        assert.equal(await life.evaluate((el) => getComputedStyle(el).borderLeftStyle), "dashed");

        await view.screenshot(`week-${colorScheme}`);
        await page.locator(".content").evaluate((el) => el.scrollTo(0, el.scrollHeight));
        await page.locator(".wk-scroll").evaluate((el) => el.scrollTo(0, 400));
        await view.screenshot(`week-${colorScheme}-evening`);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }

  test("a new term's timetable row shows up as lessons on the calendar", async () => {
    const view = await openWeek({ colorScheme: "dark" });
    const { page } = view;
    try {
      await page.getByRole("tab", { name: "统计与设置" }).click();
      await page.getByRole("button", { name: "+ 新学期" }).click();
      const sheet = page.getByRole("dialog");
      await sheet.waitFor();
      assert.equal(await sheet.getByRole("heading", { level: 2 }).textContent(), "新学期");
      const save = sheet.getByRole("button", { name: "保存" });
      assert.equal(await save.isDisabled(), true);

      // The name field has the focus.
      await page.keyboard.type("春季学期");
      await sheet.getByLabel("开始日期").fill("2025-03-03");
      await sheet.getByLabel("结束日期").fill("2025-06-27");
      assert.match(await text(sheet.locator(".form-hint")), /^约 17 周。/);
      await sheet.getByRole("button", { name: "+ 加一节课" }).click();
      await sheet.getByRole("button", { name: "+ 加一节课" }).click();
      const rows = sheet.locator(".slot-row");
      assert.equal(await rows.count(), 2);
      assert.equal(await text(sheet.locator(".section-head span")), "2 节");
      const first = rows.nth(0);
      await first.getByLabel("星期").selectOption({ label: "周四" });
      await first.getByLabel("开始").fill("14:00");
      await first.getByLabel("结束").fill("15:40");
      await first.getByLabel("课程").selectOption({ label: "英语" });
      await first.getByPlaceholder("教室（可选）").fill("B204");
      await view.screenshot("week-term-editor-dark");
      await rows.nth(1).getByRole("button", { name: "删除这节课" }).click();
      assert.equal(await rows.count(), 1);
      await save.click();
      await sheet.waitFor({ state: "detached" });

      const term = page.locator(".term-row");
      assert.equal(await text(term), "春季学期 进行中 2025-03-03 → 2025-06-27 · 每周 1 节课 编辑");

      await term.scrollIntoViewIfNeeded();
      await view.screenshot("week-terms-dark");

      await page.getByRole("tab", { name: "日程" }).click();
      assert.equal(await text(page.locator(".wk-head p")), "春季学期 · 1 节课 · 计划专注 3 小时");
      const thursday = page.locator(".wk-col").nth(3);
      const lesson = thursday.locator(".wk-block");
      assert.equal(await lesson.count(), 1);
      assert.equal(await text(lesson), "英语 上课 · 14:00–15:40");
      assert.equal(await lesson.getAttribute("title"), "英语 上课\n14:00–15:40\nB204");
      await page.getByRole("button", { name: "下一周" }).click();
      assert.equal(await page.locator(".wk-col").nth(3).locator(".wk-block").count(), 1);
      await page.getByRole("button", { name: "上一周" }).click();
      await page.getByRole("button", { name: "上一周" }).click();
      await page.getByRole("button", { name: "上一周" }).click();
      assert.equal(await text(page.locator(".wk-head p")), "0 节课 · 计划专注 0 小时");
      await page.locator(".wk-nav").getByRole("button", { name: "本周" }).click();
      await page.locator(".wk-scroll").evaluate((el) => el.scrollTo(0, 260));
      await view.screenshot("week-with-term-dark");

      const stored = await storedDocument(page);
      assert.equal(stored.slots.length, 1);
      assert.equal(stored.items.filter((i) => i.id.startsWith("lesson-")).length, 17);
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });
});
