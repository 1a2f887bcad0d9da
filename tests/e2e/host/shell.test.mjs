// The real program under Xvfb, driven through WebKit's WebDriver: the window,
// the page from the page scheme, the bridge and its grant, and the start-up
// failure without a display. The page's stored keys: store.test.mjs.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import {
  freshDataDir,
  hostBinary,
  productBinary,
  runProgram,
  startHost,
} from "../lib/host-harness.mjs";

describe("the host window", () => {
  let host;
  before(async () => {
    host = await startHost();
    await host.waitForPage();
  });
  after(async () => host?.close());

  test("opens at 1360 × 880, centred, and keeps its minimum size", async () => {
    const rect = await host.windowRect();
    assert.equal(rect.width, 1360);
    assert.equal(rect.height, 880);
    // run-e2e's screen is 1600 × 1000
    assert.deepEqual([rect.x, rect.y], [120, 60]);
    const shrunk = await host.setWindowRect({ width: 400, height: 300 });
    assert.deepEqual([shrunk.width, shrunk.height], [960, 660]);
    const grown = await host.setWindowRect({ width: 1500, height: 950 });
    assert.deepEqual([grown.width, grown.height], [1500, 950]);
    await host.setWindowRect({ width: 1360, height: 880 });
  });

  test("renders the page from the page scheme", async () => {
    assert.equal(await host.url(), "tavrel://localhost/index.html");
    assert.equal(await host.title(), "Tavrel");
    const state = await host.execute(() => ({
      shell:
        document.documentElement.querySelector(".app")?.classList.contains("is-shell") ?? false,
      secure: window.isSecureContext,
      uuid: typeof crypto.randomUUID === "function",
    }));
    assert.deepEqual(state, { shell: true, secure: true, uuid: true });
    const png = await host.screenshot("host-window");
    assert.ok(png.length > 10_000, "the screenshot has content");
  });

  test("serves page files with their types and no content policy", async () => {
    const headers = await host.execute(async () => {
      const response = await fetch("/index.html");
      return {
        status: response.status,
        type: response.headers.get("content-type"),
        policy: response.headers.get("content-security-policy"),
        missing: (await fetch("/assets/missing.js")).status,
      };
    });
    assert.deepEqual(headers, {
      status: 200,
      type: "text/html; charset=utf-8",
      policy: null,
      missing: 404,
    });
  });

  test("answers the app version and refuses what is not granted or unknown", async () => {
    assert.deepEqual(await host.invoke("plugin:app|version"), { ok: true, value: "0.4.6" });
    assert.deepEqual(await host.invoke("plugin:app|identifier"), {
      ok: true,
      value: "com.tavrel.desktop",
    });
    const exit = await host.invoke("plugin:process|exit", { code: 0 });
    assert.equal(exit.ok, false);
    assert.match(exit.error, /not allowed/);
    const unknown = await host.invoke("no_such_command");
    assert.deepEqual(unknown, { ok: false, error: "command no_such_command not found" });
    // The window is still there after the refused exit.
    assert.equal((await host.windowRect()).width, 1360);
  });

  test("refuses a message without the bridge's key", async () => {
    const answer = await host.execute(async () => {
      const text = JSON.stringify({ command: "plugin:app|version", args: {}, key: "guess" });
      return JSON.parse(await window.webkit.messageHandlers.tavrel.postMessage(text));
    });
    assert.deepEqual(answer, { ok: false, error: "invalid invoke key" });
  });

  test("a drag request without a held button is skipped", async () => {
    assert.deepEqual(await host.invoke("plugin:window|start_dragging"), { ok: true, value: null });
  });

  test("offers the bridge to the page's top frame only", async () => {
    const frames = await host.execute(async () => {
      const load = (attributes) =>
        new Promise((resolve) => {
          const frame = Object.assign(document.createElement("iframe"), attributes);
          frame.onload = () => resolve(frame);
          document.body.appendChild(frame);
        });
      const own = await load({ src: "/index.html" });
      const inline = await load({ srcdoc: "<p>inline</p>" });
      const result = {
        own: typeof own.contentWindow.__TAVREL_HOST__,
        inline: typeof inline.contentWindow.__TAVREL_HOST__,
      };
      own.remove();
      inline.remove();
      return result;
    });
    assert.deepEqual(frames, { own: "undefined", inline: "undefined" });
  });

  for (const address of ["https://example.invalid/", "tvlaunch://localhost/index.html"]) {
    test(`keeps the window on the page when it is sent to ${address}`, async () => {
      await host.execute((to) => {
        window.location.href = to;
      }, address);
      // Nothing may happen: a refused navigation leaves no event to wait for,
      // so the page is given half a second to leave before it is checked.
      await new Promise((resolve) => setTimeout(resolve, 500));
      await host.waitForPage();
      assert.equal(await host.url(), "tavrel://localhost/index.html");
      assert.deepEqual(await host.invoke("plugin:app|version"), { ok: true, value: "0.4.6" });
    });
  }
});

test("without a display the program exits 101 with its report", async () => {
  /** @type {NodeJS.ProcessEnv} */
  const env = { ...process.env, XDG_DATA_HOME: freshDataDir() };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const result = await runProgram(productBinary, { env });
  assert.equal(result.code, 101);
  assert.match(result.stderr, /^error while running Tavrel: /m);
});

test("a configuration thread that fails ends start-up with 101 before any window", async () => {
  const result = await runProgram(hostBinary, {
    args: ["--test-context-panic", `--data-dir=${freshDataDir()}`],
  });
  assert.equal(result.code, 101);
  assert.equal(result.stderr.trim(), "the generated context panicked during creation");
});
