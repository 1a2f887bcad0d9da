// The page from the keyboard alone in Chromium: every layer keeps Tab and
// Shift+Tab inside and gives the focus back to its opener however it closes,
// focus never falls to the body, the focus overlay's keys act on the focused
// button, menus close with Escape, and results reach the live region.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { emptyPlannerDocument, openToday, plannedItem, spoken } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

// A Wednesday at 10:50 in Berlin.
const now = Date.parse("2025-03-12T10:50:00+01:00");
const at = (hhmm) => Date.parse(`2025-03-12T${hhmm}:00+01:00`);

const item = (id, title, start, kind = "life", duration = 30) =>
  plannedItem(id, title, at(start), { kind, duration });

function plannerDocument() {
  return emptyPlannerDocument({
    items: [
      item("focus", "读论文", "10:40", "focus", 30),
      item("a", "买菜", "12:00"),
      item("b", "洗衣服", "13:00"),
      item("c", "跑步", "14:00"),
    ],
    ideas: [
      { id: "i1", text: "第一个想法", createdAt: now - 60_000 },
      { id: "i2", text: "第二个想法", createdAt: now - 120_000 },
    ],
    terms: [{ id: "t1", name: "春季学期", startDate: "2025-02-17", endDate: "2025-06-20" }],
  });
}

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

const open = () =>
  openToday(harness, now, {
    reducedMotion: "reduce",
    storage: { "tavrel.data.v1": plannerDocument() },
  });

/** What holds the focus: its tag, label or text, and whether it sits inside `selector`. */
function focused(page, selector = "body") {
  return page.evaluate((sel) => {
    const el = document.activeElement;
    return {
      inside: el !== document.body && el?.closest(sel) !== null,
      body: el === null || el === document.body,
      name: (el?.getAttribute("aria-label") || el?.textContent || "").replace(/\s+/g, " ").trim(),
    };
  }, selector);
}

/** Presses Tab and then Shift+Tab more times than `selector` has controls; the focus stays inside. */
async function walk(page, selector) {
  const count = await page
    .locator(selector)
    .evaluate(
      (el) =>
        el.querySelectorAll("button:not(:disabled), input, select, textarea, summary, [tabindex]")
          .length,
    );
  for (const key of ["Tab", "Shift+Tab"]) {
    for (let i = 0; i < count + 2; i++) {
      await page.keyboard.press(key);
      const where = await focused(page, selector);
      assert.ok(where.inside, `${key} ×${i + 1} left ${selector}: on "${where.name}"`);
    }
  }
}

/** Puts the focus on `locator` and presses `key` there. */
async function pressOn(locator, key) {
  await locator.focus();
  await locator.press(key);
}

/**
 * Opens a pop-up menu with Enter on its button and waits until the menu has
 * put the focus on its first entry, which it does on its toggle event, a task
 * later; a key sent before that would land wherever that focus move puts it.
 */
async function openMenu(summary) {
  await pressOn(summary, "Enter");
  await summary
    .page()
    .waitForFunction(() => document.activeElement?.getAttribute("role") === "menuitem");
}

/**
 * Opens a sheet from `opener` with Enter and closes it each way a sheet
 * closes (Tab and Shift+Tab walked once); after each the focus is back on
 * the opener, which `back` finds inside `backIn`.
 */
async function closeEveryWay(page, { opener, sheet, selector, backIn, back, opened }) {
  /** @type {[string, () => Promise<unknown>][]} */
  const closings = [
    ["Escape", () => page.keyboard.press("Escape")],
    ["取消", () => pressOn(sheet.getByRole("button", { name: "取消" }), "Enter")],
    ["the backdrop", () => page.mouse.click(5, 400)],
    ["保存", () => pressOn(sheet.getByRole("button", { name: "保存" }), "Enter")],
  ];
  for (const [how, close] of closings) {
    await pressOn(opener, "Enter");
    await sheet.waitFor();
    await opened();
    if (how === "Escape") await walk(page, selector);
    await close();
    await sheet.waitFor({ state: "detached" });
    assert.match((await focused(page, backIn)).name, back, `after ${how}`);
  }
}

const upNextRow = (page, title) =>
  page.locator(".upnext .row", { hasText: title }).locator('.row-main[role="button"]');

describe("layers from the keyboard", () => {
  test("the editor sheet keeps Tab inside and returns the focus to its row every way it closes", async () => {
    const view = await open();
    const { page } = view;
    try {
      const sheet = page.getByRole("dialog", { name: "编辑安排" });
      await closeEveryWay(page, {
        opener: upNextRow(page, "洗衣服"),
        sheet,
        selector: ".sheet",
        backIn: ".upnext .row-main",
        back: /^洗衣服/,
        // The title field has the focus as the sheet opens.
        opened: async () =>
          assert.equal(
            await sheet
              .getByPlaceholder("要做什么")
              .evaluate((el) => el === document.activeElement),
            true,
          ),
      });
    } finally {
      await view.close();
    }
  });

  test("a confirm over the sheet keeps Tab inside, cancels back to 删除, and a delete moves on to the next row", async () => {
    const view = await open();
    const { page } = view;
    try {
      await pressOn(upNextRow(page, "买菜"), "Enter");
      const sheet = page.getByRole("dialog", { name: "编辑安排" });
      const remove = sheet.getByRole("button", { name: "删除", exact: true });
      const alert = page.getByRole("alertdialog", { name: "删除这项安排？" });

      await pressOn(remove, "Enter");
      await alert.waitFor();
      assert.equal((await focused(page, ".alert")).name, "取消");
      await walk(page, ".alert");
      await page.keyboard.press("Escape");
      await alert.waitFor({ state: "detached" });
      assert.ok(await sheet.isVisible(), "one Escape closes only the confirm");
      assert.equal((await focused(page, ".sheet")).name, "删除");

      await page.keyboard.press("Enter");
      await alert.getByRole("button", { name: "取消" }).press("Enter");
      await alert.waitFor({ state: "detached" });
      assert.equal((await focused(page, ".sheet")).name, "删除");
      // The next Tab stays in the sheet, not on the page behind the backdrop.
      await page.keyboard.press("Tab");
      assert.ok((await focused(page, ".sheet")).inside);

      await pressOn(remove, "Enter");
      await pressOn(alert.getByRole("button", { name: "删除" }), "Enter");
      await sheet.waitFor({ state: "detached" });
      const where = await focused(page, ".upnext");
      // On the next row (its check button comes first).
      assert.ok(where.inside, `focus went to "${where.name}"`);
      assert.match(where.name, /洗衣服/);
    } finally {
      await view.close();
    }
  });

  test("the terms editor: focus in, Tab inside, and one Escape closes only the plan editor above it", async () => {
    const view = await open();
    const { page } = view;
    try {
      await new PlannerPage(page).goToStats();
      const terms = page.getByRole("dialog", { name: "编辑学期" });
      await closeEveryWay(page, {
        opener: page.locator(".term-row", { hasText: "春季学期" }),
        sheet: terms,
        selector: ".sheet-wide",
        backIn: ".terms",
        back: /春季学期/,
        opened: async () =>
          assert.ok((await focused(page, ".sheet-wide")).inside, "focus moves into the sheet"),
      });

      await pressOn(page.getByRole("button", { name: "+ 新学期" }), "Enter");
      const fresh = page.getByRole("dialog", { name: "新学期" });
      const name = fresh.getByPlaceholder("学期名称，比如「2027 一月学期」");
      assert.equal(await name.evaluate((el) => el === document.activeElement), true);
      await page.keyboard.type("秋季学期");

      // The shortcuts stay on over the terms editor: the plan editor opens above it.
      await page.keyboard.press("Control+n");
      const plan = page.getByRole("dialog", { name: "新安排" });
      await plan.waitFor();
      await walk(page, ".sheet:not(.sheet-wide)");
      await page.keyboard.press("Escape");
      await plan.waitFor({ state: "detached" });
      assert.ok(await fresh.isVisible(), "the terms editor stays");
      assert.equal(await name.inputValue(), "秋季学期", "the unsaved term stays");
      assert.equal(await name.evaluate((el) => el === document.activeElement), true);

      await page.keyboard.press("Escape");
      await fresh.waitFor({ state: "detached" });
      assert.equal((await focused(page, ".terms")).name, "+ 新学期");
    } finally {
      await view.close();
    }
  });

  test("the assistant takes the focus, lets Tab reach the page, and gives it back to its button", async () => {
    const view = await open();
    const { page } = view;
    try {
      const panel = page.getByRole("dialog", { name: "助手" });
      const fab = page.getByRole("button", { name: "打开助手" });
      for (const close of [
        () => page.keyboard.press("Escape"),
        () => pressOn(panel.getByRole("button", { name: "收起" }), "Enter"),
      ]) {
        await pressOn(fab, "Enter");
        await panel.waitFor();
        assert.equal((await focused(page, ".assist")).inside, true);
        // A panel beside the page, not a modal dialog: the page stays reachable.
        assert.equal(await panel.getAttribute("aria-modal"), null);
        assert.equal(await page.locator(".content").evaluate((el) => el.inert), false);
        await pressOn(panel.getByRole("button", { name: "收起" }), "Shift+Tab");
        const out = await focused(page, ".assist");
        assert.ok(!out.inside && !out.body, `Shift+Tab out of the panel went to "${out.name}"`);
        await pressOn(page.getByRole("button", { name: "今天" }), "Tab");
        assert.equal((await focused(page)).name, "本周");
        await panel.locator("textarea, input").first().focus();
        await close();
        await panel.waitFor({ state: "detached" });
        assert.equal((await focused(page)).name, "打开助手");
      }
      // The panel's head is no second banner.
      await pressOn(fab, "Enter");
      assert.equal(await page.getByRole("banner").count(), 1);
      await page.keyboard.press("Escape");

      // A failed connection test keeps the focus in the panel and is announced.
      await pressOn(fab, "Enter");
      await panel.getByPlaceholder(/或粘贴连接码/).fill("http://127.0.0.1:9");
      await panel.getByPlaceholder("gateway.auth.token").fill("secret");
      await pressOn(panel.getByRole("button", { name: "测试连接" }), "Enter");
      const warn = panel.locator(".assist-warn");
      await warn.waitFor();
      assert.ok((await focused(page, ".assist")).inside, "focus stays in the panel");
      assert.equal(await page.getByRole("status").textContent(), await warn.textContent());
    } finally {
      await view.close();
    }
  });
});

describe("the page keeps the focus", () => {
  test("menus close with Escape back to their button; an entry leaves the focus on it", async () => {
    const view = await open();
    const { page } = view;
    try {
      const menus = [
        [page.locator(".now-card details.menu"), "推迟 15 分钟"],
        [page.locator(".idea details.menu").first(), "拷贝"],
      ];
      for (const [menu, entry] of menus) {
        if (entry === "拷贝") await page.getByRole("button", { name: "想法" }).click();
        const summary = menu.locator("summary");
        await openMenu(summary);
        assert.equal(await menu.evaluate((el) => el.open), true);
        await page.keyboard.press("ArrowDown");
        await page.keyboard.press("Escape");
        assert.equal(await menu.evaluate((el) => el.open), false);
        assert.equal(await summary.evaluate((el) => el === document.activeElement), true);

        await openMenu(summary);
        await pressOn(menu.getByRole("menuitem", { name: entry }), "Enter");
        assert.equal(await menu.evaluate((el) => el.open), false);
        assert.equal(await summary.evaluate((el) => el === document.activeElement), true);
      }
    } finally {
      await view.close();
    }
  });

  test("ticking an up-next row moves the focus to the next row; deleting an idea to the next idea", async () => {
    const view = await open();
    const { page } = view;
    try {
      await pressOn(page.getByRole("button", { name: "标记完成：买菜" }), "Space");
      await page.locator(".upnext .row", { hasText: "买菜" }).waitFor({ state: "detached" });
      // The next row's check button, where the ticked one stood.
      assert.equal((await focused(page, ".upnext")).name, "标记完成：洗衣服");

      await page.getByRole("button", { name: "想法" }).click();
      const first = page.locator(".idea", { hasText: "第一个想法" });
      await openMenu(first.locator("summary"));
      await pressOn(first.getByRole("menuitem", { name: "删除" }), "Enter");
      await first.waitFor({ state: "detached" });
      const where = await focused(page, ".idea");
      assert.ok(where.inside, `focus went to "${where.name}"`);
    } finally {
      await view.close();
    }
  });

  test("the chosen duration chip is pressed; the dialog is named by its heading", async () => {
    const view = await open();
    const { page } = view;
    try {
      await page.keyboard.press("Control+n");
      const sheet = page.getByRole("dialog", { name: "新安排" });
      await sheet.getByRole("button", { name: "45 分钟" }).click();
      const pressed = await sheet
        .locator(".chip-btn")
        .evaluateAll((chips) =>
          chips.map((c) => `${c.textContent}:${c.getAttribute("aria-pressed")}`),
        );
      assert.deepEqual(pressed, ["15:false", "25:false", "45:true", "60:false", "90:false"]);
    } finally {
      await view.close();
    }
  });
});

describe("the focus overlay's keys", () => {
  async function openOverlay() {
    const view = await open();
    const start = view.page.getByRole("button", { name: /开始专注 30 分钟/ });
    await pressOn(start, "Enter");
    const overlay = view.page.getByRole("dialog", { name: "专注" });
    await overlay.locator(".picker").waitFor();
    return { ...view, start, overlay };
  }
  const stage = (overlay) =>
    overlay.evaluate(
      (el) =>
        /stage-(\w+)/.exec(el.className)[1] +
        ":" +
        (el.querySelector(".board")?.className.replace("board ", "") ?? ""),
    );

  test("Tab stays inside; Enter on 关闭 and Escape close back to the start button", async () => {
    const { page, start, overlay, close } = await openOverlay();
    try {
      assert.equal(await overlay.evaluate((el) => el === document.activeElement), true);
      // The page behind is inert while the overlay is open; the live region is not.
      const inert = () =>
        page.evaluate(() =>
          [".toolbar", ".content", '.sr-only[role="status"]'].map(
            (sel) => document.querySelector(sel).closest("[inert]") !== null,
          ),
        );
      assert.deepEqual(await inert(), [true, true, false]);
      await walk(page, ".focus");
      await pressOn(overlay.getByRole("button", { name: "关闭" }), "Enter");
      await overlay.waitFor({ state: "detached" });
      assert.match((await focused(page, ".now-card")).name, /开始专注 30 分钟/);
      assert.deepEqual(await inert(), [false, false, false]);
      await start.press("Enter");
      await overlay.locator(".picker").waitFor();
      await page.keyboard.press("Escape");
      await overlay.waitFor({ state: "detached" });
      assert.match((await focused(page, ".now-card")).name, /开始专注 30 分钟/);

      // An assistant open before the overlay comes back open, without taking the focus.
      await page.getByRole("button", { name: "打开助手" }).click();
      await start.click();
      await overlay.locator(".picker").waitFor();
      await page.keyboard.press("Escape");
      await overlay.waitFor({ state: "detached" });
      await page.getByRole("dialog", { name: "助手" }).waitFor();
      assert.match((await focused(page, ".now-card")).name, /开始专注 30 分钟/);
    } finally {
      await close();
    }
  });

  test("the key table from the picker to the run", async () => {
    const { page, overlay, close } = await openOverlay();
    try {
      // Enter on a mode card chooses the card; with nothing focused it starts.
      await pressOn(overlay.locator(".mode-card-launch"), "Enter");
      assert.equal(await stage(overlay), "choose:");
      assert.equal(await overlay.locator(".mode-card-launch").getAttribute("aria-pressed"), "true");
      await pressOn(overlay.locator(".mode-card-flight"), "Space");
      await overlay.focus();
      await page.keyboard.press("Enter");
      assert.equal(await stage(overlay), "board:step-route");

      // Enter on 返回 goes back; on a destination card it chooses that card.
      await pressOn(overlay.getByRole("button", { name: "返回" }), "Enter");
      assert.equal(await stage(overlay), "choose:");
      await overlay.focus();
      await page.keyboard.press("Enter");
      const second = overlay.locator(".dest-card").nth(1);
      await pressOn(second, "Enter");
      assert.equal(await stage(overlay), "board:step-route");
      assert.equal(await second.getAttribute("aria-pressed"), "true");
      // On the ruler (no button) Enter moves on.
      await pressOn(overlay.getByRole("slider", { name: "专注时长" }), "Enter");
      assert.equal(await stage(overlay), "board:step-seat");

      // Escape at the seat question closes the question only, back to the seat.
      const seat = overlay.getByRole("button", { name: "座位 02A" });
      await pressOn(seat, "Enter");
      const question = overlay.getByRole("dialog", { name: "这一程用来做什么" });
      await question.waitFor();
      assert.ok((await focused(page, ".intent-pop")).inside);
      await page.keyboard.press("Escape");
      await question.waitFor({ state: "detached" });
      assert.equal(await stage(overlay), "board:step-seat");
      assert.equal((await focused(page)).name, "座位 02A");

      // Answered, the focus is on the confirm button, whose Enter prints.
      await page.keyboard.press("Enter");
      await page.keyboard.press("Enter");
      assert.match((await focused(page, ".focus")).name, /^确认 02A/);
      await page.keyboard.press("Enter");
      await overlay.locator(".print-zone.is-ready").waitFor({ timeout: 5_000 });
      // Each printing step hands the focus to its one control, whose Enter moves on: 值机,
      // 撕下存根 (the tear, named in the hint), 开始登机; the pass and the stub are spoken.
      assert.equal(await spoken(page), "登机牌已打印");
      for (const [name, next] of [
        ["值机", "board:step-checked"],
        ["撕下存根", "board:step-torn"],
        ["开始登机", "run:"],
      ]) {
        assert.equal((await focused(page, ".print-zone")).name, name);
        if (name === "撕下存根")
          assert.match(await overlay.locator(".tear-hint").textContent(), /「撕下存根」/);
        await page.keyboard.press("Enter");
        assert.equal(await stage(overlay), next);
        if (name === "撕下存根") assert.equal(await spoken(page), "存根已撕下");
      }

      // While running, Space with nothing focused pauses; on 提前降落 it finishes.
      await overlay.focus();
      await page.keyboard.press("Space");
      await overlay.getByRole("button", { name: /继续/ }).waitFor();
      assert.equal(await spoken(page), "已暂停");
      await pressOn(overlay.getByRole("button", { name: /继续/ }), "Space");
      await overlay.getByRole("button", { name: /暂停/ }).waitFor();
      assert.equal(await spoken(page), "继续专注");
      await pressOn(overlay.getByRole("button", { name: /提前降落/ }), "Space");
      assert.equal(await stage(overlay), "done:");
      assert.equal(await spoken(page), "专注完成，记入 1 分钟");
      // The run's controls are gone: the way back holds the focus.
      assert.equal((await focused(page, ".focus")).name, "收下，回到今天");
      await page.keyboard.press("Enter");
      await overlay.waitFor({ state: "detached" });
      // Back on the now card's button, which now serves the next item.
      assert.match((await focused(page, ".now-card")).name, /标记完成/);
    } finally {
      await close();
    }
  });
});
