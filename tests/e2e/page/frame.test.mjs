// The page's frame in a real browser: toolbar, tabs, themes, motion, layout.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

// A fixed instant keeps the saved screenshots comparable from run to run.
const morning = { time: Date.parse("2025-03-10T10:40:00+01:00"), fixed: true };

async function open(options) {
  const view = await harness.openPage(options);
  await view.page.locator("header.toolbar").waitFor();
  return view;
}

function style(page, selector, properties) {
  return page.evaluate(
    ([sel, props]) => {
      const el = document.querySelector(sel);
      if (!el) throw new Error(`no element ${sel}`);
      const cs = getComputedStyle(el);
      return Object.fromEntries(props.map((p) => [p, cs.getPropertyValue(p)]));
    },
    [selector, properties],
  );
}

describe("frame", () => {
  test("opens with the toolbar, the brand and three tabs", async () => {
    const view = await open();
    const { page } = view;
    try {
      assert.equal(await page.title(), "Tavrel");
      assert.equal(await page.locator("html").getAttribute("lang"), "zh-CN");
      assert.match((await page.locator(".brand").textContent()) ?? "", /Tavrel/);

      const tabs = page.getByRole("navigation", { name: "视图" }).getByRole("button");
      assert.deepEqual(await tabs.allTextContents(), ["今天", "本周", "想法"]);
      assert.deepEqual(await tabs.evaluateAll((els) => els.map((el) => el.getAttribute("title"))), [
        "Ctrl1",
        "Ctrl2",
        "Ctrl3",
      ]);
      assert.equal(await tabs.nth(0).getAttribute("aria-current"), "page");

      const newButton = page.getByRole("button", { name: "新建" });
      assert.equal(await newButton.getAttribute("title"), "新建 (CtrlN)");
      assert.equal(
        await page.locator(".sync-chip").getAttribute("title"),
        "同步设置在 本周 › 设置",
      );

      // The header, its sides and the brand move the window; tabs and buttons take clicks.
      const marked = await page.evaluate(() =>
        [...document.querySelectorAll("[data-tavrel-drag-region]")].map((el) => el.className),
      );
      assert.deepEqual(marked, ["toolbar", "toolbar-side", "brand", "toolbar-side toolbar-right"]);

      await tabs.nth(1).click();
      assert.equal(await tabs.nth(1).getAttribute("aria-current"), "page");
      assert.equal(await tabs.nth(0).getAttribute("aria-current"), null);
      await page.keyboard.press("Control+3");
      assert.equal(await tabs.nth(2).getAttribute("class"), "is-on");
      await page.locator(".sync-chip").click();
      assert.equal(await tabs.nth(1).getAttribute("class"), "is-on");

      // The tabs sit in the middle of the toolbar.
      const bar = await page.locator(".toolbar").boundingBox();
      const nav = await page.locator(".tabs").boundingBox();
      assert.ok(Math.abs(nav.x + nav.width / 2 - (bar.x + bar.width / 2)) < 2);
      assert.equal(bar.height, 52);

      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("light and dark schemes recolour the page at once", async () => {
    const view = await open({ colorScheme: "light", clock: morning });
    const { page } = view;
    try {
      const light = await style(page, "body", ["background-color", "color"]);
      assert.deepEqual(light, {
        "background-color": "rgb(245, 245, 247)",
        color: "rgb(29, 29, 31)",
      });
      assert.equal((await style(page, ":root", ["color-scheme"]))["color-scheme"], "light");
      await view.screenshot("frame-light");

      // No reload: the media query follows the system setting.
      await page.emulateMedia({ colorScheme: "dark" });
      const dark = await style(page, "body", ["background-color", "color"]);
      assert.deepEqual(dark, { "background-color": "rgb(0, 0, 0)", color: "rgb(245, 245, 247)" });
      assert.equal((await style(page, ":root", ["color-scheme"]))["color-scheme"], "dark");
      // The tab's background follows after its .2 s transition.
      await page.waitForFunction(
        () =>
          getComputedStyle(document.querySelector(".tabs .is-on")).backgroundColor ===
          "rgb(99, 99, 102)",
        null,
        { timeout: 2000 },
      );
    } finally {
      await view.close();
    }
    const darkView = await open({ colorScheme: "dark", clock: morning });
    try {
      await darkView.screenshot("frame-dark");
    } finally {
      await darkView.close();
    }
  });

  test("reduced motion turns animations and transitions off", async () => {
    const props = ["animation-name", "transition-duration"];
    const moving = await open({ reducedMotion: "no-preference" });
    try {
      assert.equal((await style(moving.page, ".content", props))["animation-name"], "fade-in");
      assert.equal(
        (await style(moving.page, ".tabs button", props))["transition-duration"],
        "0.2s, 0.2s",
      );
    } finally {
      await moving.close();
    }
    const still = await open({ reducedMotion: "reduce" });
    try {
      assert.equal((await style(still.page, ".content", props))["animation-name"], "none");
      assert.equal((await style(still.page, ".tabs button", props))["transition-duration"], "0s");
      // A tab switch mounts the new page without its fade.
      await still.page.keyboard.press("Control+2");
      assert.equal((await style(still.page, ".content", props))["animation-name"], "none");
    } finally {
      await still.close();
    }
  });

  test("keyboard focus shows the accent ring, a pointer click does not", async () => {
    const view = await open();
    const { page } = view;
    try {
      const tab = page.getByRole("button", { name: "本周" });
      await tab.click();
      assert.equal((await style(page, ".tabs .is-on", ["outline-style"]))["outline-style"], "none");
      await page.keyboard.press("Tab");
      const ring = await page.evaluate(() => {
        const cs = getComputedStyle(document.activeElement);
        return [cs.outlineStyle, cs.outlineWidth, cs.outlineOffset, cs.outlineColor];
      });
      assert.deepEqual(ring, ["solid", "2px", "2px", "rgb(94, 92, 230)"]);
    } finally {
      await view.close();
    }
  });

  test("pages centre their column and narrow their padding in small windows", async () => {
    // The bottom is the assistant button's height plus its margin at every width.
    for (const [width, padding] of [
      [1360, "34px 48px 74px"],
      [1000, "26px 28px 74px"],
    ]) {
      const view = await open({ viewport: { width, height: 800 } });
      try {
        const box = await view.page.evaluate(() => {
          const el = document.createElement("div");
          el.className = "page page-narrow";
          document.querySelector(".content").append(el);
          const cs = getComputedStyle(el);
          const r = el.getBoundingClientRect();
          return { padding: cs.padding, left: r.left, right: innerWidth - r.right, width: r.width };
        });
        assert.equal(box.padding, padding);
        assert.equal(box.width, 760);
        assert.ok(Math.abs(box.left - box.right) < 20, "centred, allowing for a scroll bar");
        // The body never scrolls; only the content area does.
        assert.equal((await style(view.page, "body", ["overflow"])).overflow, "hidden");
        assert.equal((await style(view.page, ".content", ["overflow"])).overflow, "auto");
      } finally {
        await view.close();
      }
    }
  });

  test("text selection, disabled buttons and stacking of the shared classes", async () => {
    const view = await open();
    try {
      const seen = await view.page.evaluate(() => {
        const host = document.querySelector(".content");
        host.insertAdjacentHTML(
          "beforeend",
          `<button class="btn-primary" disabled id="off">保存</button><input id="field">
           <div class="scrim" id="sheet"></div><div class="scrim scrim-top" id="top"></div>`,
        );
        const cs = (sel) => getComputedStyle(document.querySelector(sel));
        return {
          body: cs("body").userSelect,
          input: cs("#field").userSelect,
          disabled: [cs("#off").opacity, cs("#off").cursor],
          layers: [cs(".toolbar").zIndex, cs("#sheet").zIndex, cs("#top").zIndex],
        };
      });
      assert.deepEqual(seen, {
        body: "none",
        input: "text",
        disabled: ["0.4", "default"],
        layers: ["5", "50", "80"],
      });
    } finally {
      await view.close();
    }
  });
});
