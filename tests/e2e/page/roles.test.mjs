// Roles and keys in Chromium: the editors' kind switches as radio groups
// (one Tab stop, arrow keys move and choose) and the pop-up menus as menus
// (focus on the first entry, arrow keys, Home and End, Escape back).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { openToday } from "../lib/planner.mjs";

// A Wednesday at 10:50 in Berlin on the sample set.
const morning = Date.parse("2025-03-12T10:50:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

/** The focused element's role and accessible text, and whether `selector` holds it. */
const focused = (page, selector) =>
  page.evaluate((sel) => {
    const el = document.activeElement;
    return {
      role: el?.getAttribute("role") ?? el?.tagName.toLowerCase(),
      name: (el?.getAttribute("aria-label") || el?.textContent || "").trim(),
      inside: Boolean(el?.closest(sel)),
    };
  }, selector);

const checkedIn = async (group) => group.getByRole("radio", { checked: true }).textContent();

describe("radio groups", () => {
  test("the editor's kind switch: arrow keys move and choose, Home and End to the ends", async () => {
    const view = await openToday(harness, morning, { reducedMotion: "reduce" });
    const { page } = view;
    try {
      await page.keyboard.press("Control+n");
      const sheet = page.getByRole("dialog");
      const kinds = sheet.getByRole("radiogroup", { name: "新建" });
      await kinds.waitFor();
      await kinds.getByRole("radio", { checked: true }).focus();
      /** @type {[string, string, string][]} */
      const steps = [
        ["ArrowRight", "小测", "新小测"],
        ["ArrowDown", "想法", "新想法"],
        ["ArrowLeft", "小测", "新小测"],
        ["End", "课程", "新课程或爱好"],
        ["ArrowRight", "安排", "新安排"],
        ["ArrowUp", "课程", "新课程或爱好"],
        ["Home", "安排", "新安排"],
      ];
      for (const [key, kind, heading] of steps) {
        await page.keyboard.press(key);
        assert.equal(await checkedIn(kinds), kind, key);
        assert.deepEqual(await focused(page, ".sheet .segmented"), {
          role: "radio",
          name: kind,
          inside: true,
        });
        assert.equal(await sheet.getByRole("heading").textContent(), heading, key);
      }
    } finally {
      await view.close();
    }
  });

  test("the item kind: one Tab stop on the chosen kind, Tab and Shift+Tab leave the group", async () => {
    const view = await openToday(harness, morning, { reducedMotion: "reduce" });
    const { page } = view;
    try {
      await page.keyboard.press("Control+n");
      const sheet = page.getByRole("dialog");
      const group = sheet.getByRole("radiogroup", { name: "类型" });
      await group.waitFor();
      assert.equal(await checkedIn(group), "专注");
      // From the note field the next Tab stop is the chosen kind, not the first.
      await sheet.getByPlaceholder("备注（可选）").focus();
      await group.getByRole("radio", { name: "生活" }).click();
      await sheet.getByPlaceholder("备注（可选）").focus();
      await page.keyboard.press("Tab");
      assert.deepEqual(await focused(page, ".segmented"), {
        role: "radio",
        name: "生活",
        inside: true,
      });
      await page.keyboard.press("ArrowLeft");
      assert.equal(await checkedIn(group), "上课");
      await page.keyboard.press("Tab");
      assert.equal((await focused(page, ".segmented")).inside, false, "Tab leaves the group");
      await page.keyboard.press("Shift+Tab");
      assert.equal((await focused(page, ".segmented")).name, "上课");
      await page.keyboard.press("Shift+Tab");
      assert.equal((await focused(page, ".segmented")).inside, false, "Shift+Tab leaves it");
    } finally {
      await view.close();
    }
  });
});

describe("menus", () => {
  test("the now card's 更多操作 is a menu of menu items walked by the arrow keys", async () => {
    const view = await openToday(harness, morning, { reducedMotion: "reduce" });
    const { page } = view;
    try {
      const card = page.locator(".now-card");
      const button = card.locator("summary");
      assert.equal(await button.getAttribute("aria-haspopup"), "menu");
      await button.focus();
      await page.keyboard.press("Enter");
      const menu = card.getByRole("menu", { name: "更多操作" });
      await menu.waitFor();
      assert.deepEqual(await menu.getByRole("menuitem").allTextContents(), [
        "推迟 15 分钟",
        "推迟 1 小时",
        "挪到明天",
        "编辑…",
      ]);
      for (const [key, entry] of [
        [null, "推迟 15 分钟"],
        ["ArrowDown", "推迟 1 小时"],
        ["End", "编辑…"],
        ["ArrowDown", "推迟 15 分钟"],
        ["ArrowUp", "编辑…"],
        ["Home", "推迟 15 分钟"],
      ]) {
        if (key) await page.keyboard.press(key);
        assert.deepEqual(await focused(page, ".menu-pop"), {
          role: "menuitem",
          name: entry,
          inside: true,
        });
      }
      await page.keyboard.press("Escape");
      await menu.waitFor({ state: "hidden" });
      assert.equal(await button.evaluate((el) => el === document.activeElement), true);

      // Tab from an entry closes the menu and goes on past it, never to the body.
      await page.keyboard.press("Enter");
      await menu.waitFor();
      await page.keyboard.press("Tab");
      await menu.waitFor({ state: "hidden" });
      const after = await focused(page, ".now-card details.menu");
      assert.equal(after.inside, false, `Tab left the focus on "${after.name}"`);
      assert.notEqual(after.role, "body");
    } finally {
      await view.close();
    }
  });
});
