// What the live region says after each result the student causes, in
// Chromium: one short Chinese line per action, read from the region itself,
// and nothing while the page only loads and runs its own timers.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { emptyPlannerDocument, openToday, plannedItem } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

// A Wednesday at 10:50 in Berlin.
const now = Date.parse("2025-03-12T10:50:00+01:00");
const at = (hhmm) => Date.parse(`2025-03-12T${hhmm}:00+01:00`);

const item = (id, title, start, kind = "life", duration = 30) =>
  plannedItem(id, title, at(start), { kind, duration });

const plannerDocument = () =>
  emptyPlannerDocument({
    items: [
      item("focus", "读论文", "10:40", "focus", 30),
      item("a", "买菜", "12:00"),
      item("b", "洗衣服", "13:00"),
      item("c", "跑步", "14:00"),
    ],
    ideas: [{ id: "i1", text: "第一个想法", createdAt: now - 60_000 }],
  });

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

/** The live region's text now. */
const said = (page) => page.getByRole("status").evaluate((el) => el.textContent);

/** Keeps every text the live region shows from now on in `window.spoken`. */
const recordSpoken = (page) =>
  page.evaluate(() => {
    const region = document.querySelector('[role="status"]');
    window.spoken = [];
    new MutationObserver(() => {
      if (region?.textContent) window.spoken.push(region.textContent);
    }).observe(region, { childList: true, subtree: true, characterData: true });
  });

/** Waits until the live region has said `text`, then a while longer: it must have said only that. */
async function expectSaidOnce(page, text) {
  await page
    .waitForFunction((expected) => window.spoken.includes(expected), text, {
      timeout: 3000,
    })
    .catch(() => {});
  // Longer than a settled announcement waits.
  await page.waitForTimeout(1000);
  assert.deepEqual(await page.evaluate(() => window.spoken), [text]);
  assert.equal(await said(page), text);
}

const nowCardMenu = async (page, entry) => {
  const card = page.locator(".now-card");
  await card.locator("summary").click();
  await card.getByRole("menuitem", { name: entry }).click();
};

const upNextRow = (page, title) =>
  page.locator(".upnext .row", { hasText: title }).locator('.row-main[role="button"]');

/** @type {[string, string, (page: import("playwright-core").Page) => Promise<void>][]} */
const actions = [
  [
    "a tick",
    "已完成：买菜",
    (page) => page.getByRole("button", { name: "标记完成：买菜" }).press("Space"),
  ],
  ["推迟 15 分钟", "已推迟 15 分钟：读论文", (page) => nowCardMenu(page, "推迟 15 分钟")],
  ["推迟 1 小时", "已推迟 1 小时：读论文", (page) => nowCardMenu(page, "推迟 1 小时")],
  ["挪到明天", "已挪到明天：读论文", (page) => nowCardMenu(page, "挪到明天")],
  [
    "an item saved",
    "已保存：洗衣服",
    async (page) => {
      await upNextRow(page, "洗衣服").click();
      await page.getByRole("dialog").getByRole("button", { name: "保存" }).click();
    },
  ],
  [
    "an item deleted",
    "已删除：跑步",
    async (page) => {
      await upNextRow(page, "跑步").click();
      await page.getByRole("dialog").getByRole("button", { name: "删除", exact: true }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "删除" }).click();
    },
  ],
  [
    "an idea added",
    "已记下想法",
    async (page) => {
      await page.getByRole("button", { name: "想法" }).click();
      const field = page.locator(".ideas textarea, .page textarea").first();
      await field.fill("周末去看展");
      await field.press("Enter");
    },
  ],
  [
    "an idea deleted",
    "已删除想法",
    async (page) => {
      await page.getByRole("button", { name: "想法" }).click();
      const card = page.locator(".idea", { hasText: "第一个想法" });
      await card.locator("summary").click();
      await card.getByRole("menuitem", { name: "删除" }).click();
    },
  ],
  [
    "the daily goal raised",
    "每天专注目标：4 小时 30 分",
    async (page) => {
      await new PlannerPage(page).goToStats();
      await page.getByRole("button", { name: "增加" }).click();
    },
  ],
  [
    "the bedtime changed by the arrow keys",
    "睡觉时间：20:30",
    async (page) => {
      await new PlannerPage(page).goToStats();
      // The hours part of the field has the focus first; three steps down are one result.
      const field = page.getByLabel("睡觉");
      await field.focus();
      for (let i = 0; i < 3; i++) await page.keyboard.press("ArrowDown");
    },
  ],
];

describe("the live region speaks each result once", () => {
  for (const [name, text, act] of actions) {
    test(name, async () => {
      const view = await openToday(harness, now, {
        reducedMotion: "reduce",
        storage: { "tavrel.data.v1": plannerDocument() },
      });
      const { page } = view;
      try {
        // Loading and the first timers say nothing.
        assert.equal(await said(page), "");
        await recordSpoken(page);
        await act(page);
        await expectSaidOnce(page, text);
      } finally {
        await view.close();
      }
    });
  }
});
