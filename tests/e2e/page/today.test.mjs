// The Today page of the sample set in a real browser, in both themes.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import {
  emptyPlannerDocument,
  openToday as openTodayAt,
  storedDocument,
  text,
} from "../lib/planner.mjs";

// A Wednesday at 10:50 in Berlin: the two morning items are over, "第 4 章习题" runs.
const morning = Date.parse("2025-03-12T10:50:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

const openToday = (options) => openTodayAt(harness, morning, options);

describe("today page", () => {
  for (const colorScheme of ["light", "dark"]) {
    test(`renders the sample day (${colorScheme})`, async () => {
      const view = await openToday({ colorScheme });
      const { page } = view;
      try {
        assert.equal(await text(page.locator(".today .eyebrow")), "星期三 · 3月12日 · 10:50");
        assert.equal(
          await text(page.locator(".today .headline")),
          "今天还剩六件事，先把「第 4 章习题」做完。",
        );

        const now = page.getByRole("region", { name: "现在" });
        assert.equal(await text(now.locator(".now-status")), "进行中 · 还剩 40 分钟");
        assert.equal(await text(now.locator(".now-range")), "10:40 – 11:30");
        assert.equal(await text(now.locator(".chip")), "高等数学");
        assert.equal(await text(now.locator(".btn-primary")), "开始专注 50 分钟");

        const upnext = page.getByRole("region", { name: "接下来" });
        assert.equal(
          await text(upnext.locator(".section-head span")),
          "已完成 2 项 · 专注 25 分钟",
        );
        assert.deepEqual(await upnext.locator(".row .row-title").allTextContents(), [
          "单词复盘",
          "复习 AI 小测",
          "做两道错题",
          "准备下周课表",
          "爬格子，练一首曲子",
          "放下手机，睡觉",
        ]);
        // The guitar was last played four calendar days ago.
        assert.equal(
          await text(upnext.locator(".row", { hasText: "爬格子" }).locator(".row-sub")),
          "吉他 · 已经 4 天没碰了",
        );
        assert.equal(await text(upnext.locator(".row-sleep .row-meta")), "8 小时");

        const tiles = page.getByRole("region", { name: "小测倒计时" }).locator(".quiz-days");
        assert.deepEqual(await tiles.allTextContents(), ["3天", "6天", "11天"]);
        assert.equal(await tiles.nth(2).getAttribute("class"), "quiz-days is-far");

        const card = page.getByRole("region", { name: "你的 24 小时" });
        assert.equal(
          await card.getByRole("img").getAttribute("aria-label"),
          "今天的 24 小时表盘，现在 10:50",
        );
        assert.equal(await text(card.locator(".dial-card-head p")), "睡 8 小时 · 专注目标 4 小时");
        assert.equal(await text(card.locator(".dial-focus")), "已专注 0:25 / 4:00");
        assert.equal(await card.locator(".dial-arc").count(), 9);
        assert.equal(await card.locator(".dial-glow").count(), 1);
        assert.equal(await card.locator(".legend-item").count(), 6);

        // Side by side at the default window size, with the dial sized to its stage.
        const left = await page.locator(".today-left").boundingBox();
        const box = await card.boundingBox();
        assert.ok(box.x >= left.x + left.width, "the dial card sits right of the left column");
        const dial = await card.locator(".dial").boundingBox();
        // Square, up to layout rounding (a sixty-fourth of a pixel).
        assert.ok(Math.abs(dial.width - dial.height) < 0.05, `${dial.width} × ${dial.height}`);
        assert.ok(dial.width >= 240 && dial.width <= 470, `dial size ${dial.width}`);
        const stage = await card.locator(".dial-stage").boundingBox();
        assert.ok(dial.y >= stage.y && dial.y + dial.height <= stage.y + stage.height + 0.5);

        // The face stays dark in both themes.
        const face = await card
          .locator(".dial-face")
          .evaluate((el) => getComputedStyle(el).backgroundImage);
        assert.match(face, /radial-gradient/);

        await view.screenshot(`today-${colorScheme}`);
        // Only the content area scrolls; show its lower part too.
        await page.locator(".content").evaluate((el) => el.scrollTo(0, el.scrollHeight));
        await view.screenshot(`today-${colorScheme}-end`);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }

  test("moves the dial card under the left column in a narrow window", async () => {
    const view = await openToday({ viewport: { width: 1000, height: 760 }, colorScheme: "dark" });
    const { page } = view;
    try {
      const left = await page.locator(".today-left").boundingBox();
      const card = await page.locator(".dial-card").boundingBox();
      assert.ok(card.y >= left.y + left.height, "the dial card wraps below");
      const padding = await page.locator(".today").evaluate((el) => getComputedStyle(el).padding);
      // The bottom clears the assistant button: its height plus its margin; the sides keep
      // its column free: its width and both margins.
      assert.equal(padding, "26px 96px 74px");
      await view.screenshot("today-narrow-dark");
      await page.locator(".content").evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await view.screenshot("today-narrow-dark-end");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("bedtime equal to wake draws a whole ring; an item of no length draws none", async () => {
    const at = (clock) => Date.parse(`2025-03-12T${clock}:00+01:00`);
    const doc = emptyPlannerDocument({
      // A record as sync may bring it: zero minutes long.
      items: [
        {
          id: "zero",
          title: "零",
          note: "",
          start: at("15:00"),
          duration: 0,
          kind: "focus",
          done: false,
          subjectId: null,
        },
      ],
      sessions: [
        {
          id: "s",
          title: "自习",
          start: at("08:00"),
          end: at("10:00"),
          subjectId: null,
          itemId: null,
        },
      ],
      settings: { goal: 120, bedtime: 420, wake: 420 },
    });
    const view = await openToday({
      colorScheme: "dark",
      storage: { "tavrel.data.v1": JSON.stringify(doc) },
    });
    const { page } = view;
    try {
      const card = page.getByRole("region", { name: "你的 24 小时" });
      assert.deepEqual(
        await card
          .locator(".dial-arc")
          .evaluateAll((els) => els.map((el) => [el.dataset.arc, el.style.strokeDasharray])),
        [["sleep", "360, 360"]],
      );
      // The whole ring is really painted: sample the screen at eight points along it.
      // The dial sizes itself from a resize observer: sample only once its box
      // has stopped changing, or the points may fall beside the ring.
      const box = () => card.locator(".dial svg").boundingBox();
      let dial = await box();
      let shot;
      for (;;) {
        await page.evaluate(
          () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
        );
        shot = (await page.screenshot({ animations: "disabled" })).toString("base64");
        const after = await box();
        if (JSON.stringify(after) === JSON.stringify(dial)) break;
        dial = after;
      }
      const colours = await page.evaluate(
        async ({ png, box }) => {
          const img = new Image();
          img.src = `data:image/png;base64,${png}`;
          await img.decode();
          const canvas = document.createElement("canvas");
          canvas.width = img.width;
          canvas.height = img.height;
          const g = canvas.getContext("2d");
          g.drawImage(img, 0, 0);
          const scale = img.width / window.innerWidth;
          const r = (148 / 400) * box.width;
          return Array.from({ length: 8 }, (_, i) => {
            const a = (i / 8) * 2 * Math.PI;
            const x = (box.x + box.width / 2 + r * Math.cos(a)) * scale;
            const y = (box.y + box.height / 2 + r * Math.sin(a)) * scale;
            return [...g.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3)];
          });
        },
        { png: shot, box: dial },
      );
      for (const [red, green, blue] of colours) {
        // #3A3A8C, the sleep colour, not the bare track.
        assert.ok(blue > 110 && blue > red + 50 && blue > green + 50, `${[red, green, blue]}`);
      }
      assert.equal(await text(card.locator(".dial-card-head p")), "睡 24 小时 · 专注目标 2 小时");
      await view.screenshot("today-full-ring-dark");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("the now card's menu moves the current item and the next one takes its place", async () => {
    const view = await openToday();
    const { page } = view;
    try {
      const now = page.getByRole("region", { name: "现在" });
      await now.getByLabel("更多操作").click();
      await now.getByRole("menuitem", { name: "推迟 15 分钟" }).click();
      assert.equal(await text(now.locator(".now-range")), "10:55 – 11:45");
      assert.equal(await text(now.locator(".now-status")), "5 分钟后开始");
      assert.equal(await now.locator("details.menu").getAttribute("open"), null);

      await now.getByLabel("更多操作").click();
      await now.getByRole("menuitem", { name: "挪到明天" }).click();
      assert.equal(await text(now.locator(".now-title")), "单词复盘");
      assert.equal(await text(now.locator(".now-status")), "13:00 开始");
      assert.equal(
        await text(page.locator(".today .headline")),
        "今天还剩五件事，先把「单词复盘」做完。",
      );

      // The change is in the stored document.
      const stored = await storedDocument(page);
      const moved = stored.items.find((i) => i.title === "第 4 章习题");
      assert.equal(moved.start, Date.parse("2025-03-13T10:55:00+01:00"));

      // Ticking rows off in the list counts them as done; keys on the check button stay there.
      const head = page.getByRole("region", { name: "接下来" }).locator(".section-head span");
      await page.getByRole("button", { name: "标记完成：准备下周课表", exact: true }).click();
      assert.equal(await text(head), "已完成 3 项 · 专注 25 分钟");
      await page.getByRole("button", { name: "标记完成：复习 AI 小测", exact: true }).focus();
      await page.keyboard.press("Enter");
      assert.equal(await text(head), "已完成 4 项 · 专注 50 分钟");
      await page.getByRole("button", { name: "标记完成：做两道错题", exact: true }).focus();
      await page.keyboard.press(" ");
      assert.match(await text(head), /^已完成 5 项 · 专注 1 小时 30 ?分$/);
      assert.equal(await page.locator(".scrim").count(), 0, "no editor opened");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });
});
