// The focus overlay from the keyboard in the real window, with real key events
// through WebKit's WebDriver: in launch mode Tab goes into the launch page's
// own controls and back out to the overlay's, never to the page behind, and
// Enter on the launch page starts no countdown past an open check; in flight
// mode every boarding step, the tear included, works from the keyboard.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { startHost } from "../lib/host-harness.mjs";
import { until } from "../lib/wait.mjs";
import {
  emptyPlannerDocument,
  openLaunchPicker,
  plannedItem,
  reloadHostPage,
} from "../lib/planner.mjs";

// WebDriver's codes for the keys pressed here.
const keys = {
  Tab: "\uE004",
  Enter: "\uE007",
  Shift: "\uE008",
  Escape: "\uE00C",
  ArrowRight: "\uE014",
  Space: " ",
};

/** A focus item on now and, later today, an errand that the page behind shows with its check. */
function plannerDocument(now) {
  const item = (id, title, start, kind) => plannedItem(id, title, start, { duration: 25, kind });
  return emptyPlannerDocument({
    items: [
      item("focus-item", "背单词", now - 5_000, "focus"),
      item("run", "跑步", now + 3_600_000, "life"),
    ],
  });
}

describe("the focus overlay from the keyboard", () => {
  let host;
  before(async () => {
    host = await startHost();
    await host.waitForPage();
  });
  after(async () => host?.close());

  /** Presses one key (with Shift held when asked) as a real key event. */
  async function press(name, { shift = false } = {}) {
    const value = keys[name];
    const held = shift ? [{ type: "keyDown", value: keys.Shift }] : [];
    const released = shift ? [{ type: "keyUp", value: keys.Shift }] : [];
    await host.send("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: [...held, { type: "keyDown", value }, { type: "keyUp", value }, ...released],
        },
      ],
    });
    await host.send("DELETE", "/actions");
  }

  /**
   * Where the planner's focus is after the key's effects have settled: "frame" (the launch
   * page holds it), "outside" (not in the overlay: the page behind, or nothing), or the
   * focused control's label or text.
   */
  async function focusAfterKey() {
    let last = null;
    // Two equal readings in a row: the key's focus moves have all run.
    return until(
      async () => {
        const now = await host.execute(() => {
          const el = document.activeElement;
          if (!el || !el.closest(".focus")) return "outside";
          if (el.matches("iframe.launch-frame")) return "frame";
          return (el.getAttribute("aria-label") || el.textContent || "").trim();
        });
        const settled = now === last;
        last = now;
        return settled && now;
      },
      { what: "the focus to settle", intervalMs: 60 },
    );
  }

  /** Runs `fn` inside the launch page's frame; switching there moves no focus of its own. */
  async function inLaunchPage(fn) {
    const frame = await host.send("POST", "/element", {
      using: "css selector",
      value: "iframe.launch-frame",
    });
    await host.send("POST", "/frame", { id: frame });
    try {
      return await host.execute(fn);
    } finally {
      await host.send("POST", "/frame/parent", {});
    }
  }

  const launchPage = () =>
    inLaunchPage(() => ({
      checks: [...document.querySelectorAll(".check")].map((b) => b.getAttribute("aria-pressed")),
      counting: !document.getElementById("count").hidden,
      focused: document.activeElement?.textContent.trim(),
      hint: document.getElementById("checks-hint").textContent,
      // The page rings itself while a control holds the keyboard focus.
      keyed: document.documentElement.classList.contains("is-keyed"),
    }));

  test("launch mode: Tab goes through the launch page and the overlay, never the page behind", async () => {
    const now = await host.execute(() => Date.now());
    await openLaunchPicker(host, plannerDocument(now), "开始专注 25 分钟");
    await host.execute(() =>
      /** @type {HTMLElement} */ (document.querySelector(".picker-go")).click(),
    );
    await host.waitFor(
      () => document.querySelector(".launch-frame") && !document.querySelector(".launch-loading"),
      { what: "the launch page to be ready" },
    );
    // The page behind is inert; the live region is not.
    assert.deepEqual(
      await host.execute(() =>
        [".toolbar", ".content", '.sr-only[role="status"]'].map(
          (sel) => document.querySelector(sel).closest("[inert]") !== null,
        ),
      ),
      [true, true, false],
    );

    // From the overlay, Tab enters the launch page at its first check; Space ticks it there.
    // Through its three checks and 开始倒计时 Tab leaves for 关闭 and comes back in.
    /** @type {[string, string][]} each key ("S-" for Shift held) and where the focus is after it */
    const steps = [
      ["Tab", "frame"],
      ["Space", "frame"],
      ["Tab", "frame"],
      ["Tab", "frame"],
      ["Tab", "frame"],
      ["Tab", "关闭"],
      ["Tab", "frame"],
      // Shift+Tab out of the first check goes to 关闭, and from there back in at the end.
      ["S-Tab", "关闭"],
      ["S-Tab", "frame"],
      ["S-Tab", "frame"],
      ["S-Tab", "frame"],
      ["S-Tab", "frame"],
      ["S-Tab", "关闭"],
      ["S-Tab", "frame"],
    ];
    for (const [index, [key, where]] of steps.entries()) {
      const shift = key.startsWith("S-");
      await press(shift ? key.slice(2) : key, { shift });
      assert.equal(await focusAfterKey(), where, `key ${index + 1}: ${key}`);
    }
    // Reading the launch page from the driver may move the focus out of it (WebKitGTK 2.50
    // does, 2.52 does not: the driver's own doing), so it is read only between the key runs,
    // and each run starts again from 关闭, just before the frame, with Tab into it.
    const reenter = async (tabs) => {
      await host.execute(() =>
        [...document.querySelectorAll(".focus button")]
          .map((b) => /** @type {HTMLButtonElement} */ (b))
          .find((b) => (b.getAttribute("aria-label") || b.textContent || "").trim() === "关闭")
          ?.focus(),
      );
      assert.equal(await focusAfterKey(), "关闭");
      for (let i = 0; i < tabs; i++) {
        await press("Tab");
        assert.equal(await focusAfterKey(), "frame");
      }
    };
    assert.deepEqual(await launchPage(), {
      checks: ["true", "false", "false"],
      counting: false,
      focused: "开始倒计时回车",
      hint: "",
      keyed: true,
    });
    await reenter(4);

    // Enter on 开始倒计时 starts no countdown past an open check: it leads to the first open
    // one (which Space then ticks), and says why. Had it started, the checklist would be gone
    // and nothing left to tick.
    await press("Enter");
    assert.equal(await focusAfterKey(), "frame");
    assert.equal((await launchPage()).hint, "先完成上面的检查");
    await reenter(2);
    for (const key of ["Space", "Tab", "Tab", "Enter", "Space", "Tab"]) {
      await press(key);
      assert.equal(await focusAfterKey(), "frame", key);
    }
    assert.deepEqual(await launchPage(), {
      checks: ["true", "true", "true"],
      counting: false,
      focused: "开始倒计时回车",
      hint: "",
      keyed: true,
    });

    // Every check ticked, Enter on the button starts the countdown, and the run lifts off.
    await reenter(4);
    await press("Enter");
    await host.waitFor(() => document.querySelector(".focus.stage-run"), {
      timeoutMs: 15_000,
      what: "lift-off",
    });
    // In flight the launch page shows no control: Tab stops on its status strip (ringed) and
    // goes round the overlay's 关闭, 暂停 and 提前返航.
    const round = [];
    for (let i = 0; i < 5; i++) {
      await press("Tab");
      round.push(await focusAfterKey());
    }
    assert.deepEqual(round, ["frame", "关闭", "暂停空格", "提前返航", "frame"]);
    assert.deepEqual(
      await inLaunchPage(() => [
        document.activeElement?.id,
        document.documentElement.classList.contains("is-keyed"),
      ]),
      ["flight", true],
    );

    // No key reached the page behind: the errand is still open.
    await press("Escape");
    await host.waitFor(() => !document.querySelector(".focus"), { what: "the overlay to close" });
    const stored = JSON.parse(host.storedKey("tavrel.data.v1"));
    assert.equal(stored.items.find((i) => i.id === "run").done, false);
  });

  test("flight mode: every boarding step from the keyboard, the tear included", async () => {
    const now = await host.execute(() => Date.now());
    await host.storeKey("tavrel.data.v1", JSON.stringify(plannerDocument(now)));
    await host.storeKey("tavrel.focusMode", "flight");
    await reloadHostPage(host);
    await host.waitFor(
      () => {
        const start = [...document.querySelectorAll(".now-card button")].find((b) =>
          b.textContent.includes("开始专注"),
        );
        /** @type {HTMLElement | undefined} */ (start)?.click();
        return Boolean(start);
      },
      { what: "the start button" },
    );
    await host.waitFor(() => document.querySelector(".focus .picker"), { what: "the picker" });
    const step = () =>
      host.execute(() => document.querySelector(".board")?.className.replace("board ", "") ?? "");

    // Enter starts boarding and moves on from the route; Tab then reaches the seats, one stop.
    await press("Enter");
    await host.waitFor(() => document.querySelector(".board.step-route"), { what: "the route" });
    await press("Enter");
    await host.waitFor(() => document.querySelector(".board.step-seat"), { what: "the cabin" });
    let where = "";
    for (let i = 0; i < 6 && !where.startsWith("座位"); i++) {
      await press("Tab");
      where = await focusAfterKey();
      assert.notEqual(where, "outside");
    }
    assert.equal(where, "座位 01A");
    await press("ArrowRight");
    assert.equal(await focusAfterKey(), "座位 01C");
    // Enter asks on the seat; Enter on the first intent answers; the confirm button prints.
    await press("Enter");
    await host.waitFor(() => document.querySelector(".intent-pop"), { what: "the question" });
    await press("Enter");
    assert.match(await focusAfterKey(), /^确认 01C · /);
    await press("Enter");
    assert.equal(await step(), "step-print");

    // Each printing step's control takes the focus: 值机, then 撕下存根, then 开始登机.
    for (const [name, next] of [
      ["值机", "step-checked"],
      ["撕下存根", "step-torn"],
    ]) {
      await until(async () => (await focusAfterKey()) === name, { what: `focus on ${name}` });
      await press("Enter");
      await until(async () => (await step()) === next, { what: next });
    }
    assert.equal(await host.execute(() => document.querySelector(".pass2.is-torn") !== null), true);
    await until(async () => (await focusAfterKey()) === "开始登机", { what: "focus on 开始登机" });
    await press("Enter");
    await host.waitFor(() => document.querySelector(".focus.stage-run .scene-flight"), {
      what: "the flight",
    });
    await press("Escape");
    await host.waitFor(() => !document.querySelector(".focus"), { what: "the overlay to close" });
  });
});
