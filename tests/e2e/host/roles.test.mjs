// Roles and names as WebKit itself computes them in the real window (the
// roles its accessibility bridge hands on): the pop-up menus are a menu of
// menu items, the editors' kind switches radio groups of radios, and the
// sync chip says its state and what it does.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startHost } from "../lib/host-harness.mjs";
import { emptyPlannerDocument, reloadHostPage } from "../lib/planner.mjs";

describe("roles in the real window", () => {
  let host;
  before(async () => {
    host = await startHost();
    await host.waitForPage();
    // One everyday item running now, so the Today page's now card has its menu.
    const doc = emptyPlannerDocument({
      items: [
        {
          id: "now",
          title: "整理笔记",
          note: "",
          start: Date.now() - 5 * 60_000,
          duration: 60,
          kind: "life",
          done: false,
          subjectId: null,
        },
      ],
    });
    await host.storeKey("tavrel.data.v1", JSON.stringify(doc));
    await reloadHostPage(host);
    await host.waitFor(() => document.querySelector(".now-card details.menu"), {
      what: "the now card's menu",
    });
  });
  after(async () => host?.close());

  /** WebKit's computed role and label of the first element that `selector` finds. */
  async function roleOf(selector) {
    const found = await host.send("POST", "/element", { using: "css selector", value: selector });
    const id = Object.values(found)[0];
    return [
      await host.send("GET", `/element/${id}/computedrole`),
      await host.send("GET", `/element/${id}/computedlabel`),
    ];
  }

  test("the now card's 更多操作 opens a menu of menu items", async () => {
    await host.execute(() => {
      /** @type {HTMLDetailsElement} */ (document.querySelector(".now-card details.menu")).open =
        true;
    });
    assert.deepEqual(await roleOf(".now-card .menu-pop"), ["menu", "更多操作"]);
    assert.deepEqual(await roleOf(".now-card .menu-pop > button"), ["menuitem", "推迟 15 分钟"]);
    await host.execute(() => {
      /** @type {HTMLDetailsElement} */ (document.querySelector(".now-card details.menu")).open =
        false;
    });
  });

  test("the sync chip and the editor's kind switches", async () => {
    assert.deepEqual(await roleOf(".sync-chip"), ["button", "同步：未连接，打开同步设置"]);
    await host.execute(() =>
      /** @type {HTMLElement} */ (
        document.querySelector('.toolbar button[aria-label="新建"]')
      )?.click(),
    );
    await host.waitFor(() => document.querySelector(".sheet .segmented"), { what: "the editor" });
    assert.deepEqual(await roleOf(".sheet .segmented-md"), ["radiogroup", "新建"]);
    assert.deepEqual(await roleOf(".sheet .segmented-sm"), ["radiogroup", "类型"]);
    assert.deepEqual(await roleOf(".sheet .segmented-sm > button"), ["radio", "专注"]);
  });
});
