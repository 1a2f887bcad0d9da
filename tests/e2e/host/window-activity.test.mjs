// The page inside the real host follows its window: endless animations hold
// still while the window is inactive or hidden (WebKitGTK sends the page focus
// events as the window gains and loses the focus), and the host tells the page
// whether it paints without GPU compositing. The focus is moved with X's own input focus (there is no window
// manager under Xvfb), with the pointer outside the window, since X gives a
// focus on the root window to the window under the pointer.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readdirSync } from "node:fs";
import { after, before, describe, test } from "node:test";
import { startHost } from "../lib/host-harness.mjs";

const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" }).trim();
const rootInfo = () => execFileSync("xwininfo", ["-root"], { encoding: "utf8" });

function renderNode() {
  try {
    return readdirSync("/dev/dri").some((name) => name.startsWith("renderD"));
  } catch {
    return false;
  }
}

describe("the window's activity in the page", () => {
  let host;
  let window;
  before(async () => {
    host = await startHost();
    await host.waitForPage();
    window = xdotool("search", "--onlyvisible", "--name", "^Tavrel$").split("\n").at(-1);
  });
  after(async () => host?.close());

  const rootState = () =>
    host.execute(() => ({
      inactive: document.documentElement.classList.contains("is-inactive"),
      endless: getComputedStyle(document.documentElement)
        .getPropertyValue("--endless-state")
        .trim(),
    }));
  const waitInactive = (inactive) =>
    host.waitFor(
      inactive
        ? () => document.documentElement.classList.contains("is-inactive")
        : () => !document.documentElement.classList.contains("is-inactive"),
      { what: inactive ? "an inactive page" : "an active page" },
    );

  const focusWindow = () => xdotool("windowfocus", "--sync", window);
  const focusElsewhere = () => {
    const width = Number(/Width: (\d+)/.exec(rootInfo())[1]);
    const height = Number(/Height: (\d+)/.exec(rootInfo())[1]);
    xdotool("mousemove", "--sync", String(width - 1), String(height - 1));
    xdotool("windowfocus", /Window id: (0x[0-9a-f]+)/.exec(rootInfo())[1]);
  };

  test("endless animations run while the window has the focus and pause when it loses it", async () => {
    focusWindow();
    await waitInactive(false);
    assert.deepEqual(await rootState(), { inactive: false, endless: "" });
    focusElsewhere();
    await waitInactive(true);
    assert.deepEqual(await rootState(), { inactive: true, endless: "paused" });
    focusWindow();
    await waitInactive(false);
  });

  test("a hidden window counts as inactive even with the focus given back", async () => {
    xdotool("windowunmap", "--sync", window);
    await waitInactive(true);
    xdotool("windowmap", "--sync", window);
    focusWindow();
    await waitInactive(false);
  });

  test("the page knows whether the host paints without GPU compositing", async () => {
    const software = await host.execute(() =>
      document.documentElement.classList.contains("is-software-paint"),
    );
    const forced = process.env.LIBGL_ALWAYS_SOFTWARE;
    assert.equal(software, !renderNode() || Boolean(forced && forced !== "0"));
  });
});
