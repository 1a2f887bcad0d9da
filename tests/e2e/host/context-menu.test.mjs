// The window's right-click: a text field offers its edit menu; anywhere else nothing opens
// (no back, forward or reload). Real X pointer events, and the X server's own count of the
// windows it shows: a menu is a top-level window of its own.
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { after, before, test } from "node:test";
import { promisify } from "node:util";
import { startHost } from "../lib/host-harness.mjs";
import { HostPlanner } from "../lib/page-models.mjs";
import { sleep, until } from "../lib/wait.mjs";

const run = promisify(execFile);

/** The ids of the top-level windows the X server shows. */
async function shownWindows() {
  const { stdout } = await run("xwininfo", ["-root", "-children"]);
  const ids = [...stdout.matchAll(/^\s+(0x[0-9a-f]+)/gm)].map((m) => m[1]);
  const shown = [];
  for (const id of ids) {
    const { stdout: info } = await run("xwininfo", ["-id", id]).catch(() => ({ stdout: "" }));
    if (/Map State: IsViewable/.test(info)) shown.push(id);
  }
  return shown;
}

let host;
before(async () => {
  host = await startHost();
  await host.waitForPage();
});
after(() => host?.close());

/** Right-clicks with the real pointer at a page point (CSS pixels) of the window. */
async function rightClick([x, y]) {
  const rect = await host.windowRect();
  const origin = await host.execute(() => [window.screenX, window.screenY]);
  const [left, top] = origin[0] || origin[1] ? origin : [rect.x, rect.y];
  await run("xdotool", [
    "mousemove",
    String(Math.round(left + x)),
    String(Math.round(top + y)),
    "click",
    "3",
  ]);
}

const centreOf = (selector) =>
  host.execute((sel) => {
    const r = document.querySelector(sel).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  }, selector);

test("a right-click opens the edit menu in a text field and nothing elsewhere", async () => {
  await new HostPlanner(host).goToIdeas();
  const before = await shownWindows();

  // In the ideas field, holding a text: the edit menu's windows appear, and its last item
  // (select all) selects the whole text.
  await host.execute(() => {
    const field = /** @type {HTMLTextAreaElement} */ (document.querySelector(".capture textarea"));
    const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
    set.call(field, "复习第四章错题");
    field.dispatchEvent(new Event("input", { bubbles: true }));
    field.focus();
    field.setSelectionRange(0, 0);
  });
  await rightClick(await centreOf(".capture textarea"));
  await until(
    async () => {
      const now = await shownWindows();
      return now.length > before.length ? now : null;
    },
    { timeoutMs: 5_000, what: "the text field's menu" },
  );
  await run("xdotool", ["key", "Up", "Return"]);
  await until(async () => (await shownWindows()).length === before.length, {
    timeoutMs: 5_000,
    what: "the menu to close",
  });
  const selected = await host.execute(() => {
    const field = /** @type {HTMLTextAreaElement} */ (document.querySelector(".capture textarea"));
    return field.value.slice(field.selectionStart, field.selectionEnd);
  });
  assert.equal(selected, "复习第四章错题");

  // On the page's title and on an empty stretch of the page: nothing opens.
  for (const selector of [".page-title", ".content"]) {
    await rightClick(await centreOf(selector));
    await sleep(800);
    assert.deepEqual(await shownWindows(), before, `right-click on ${selector}`);
  }
  // The page is still the planner, not reloaded or navigated.
  assert.equal(
    await host.execute(() => document.querySelector(".capture textarea") !== null),
    true,
  );
});
