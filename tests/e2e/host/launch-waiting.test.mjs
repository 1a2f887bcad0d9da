// Launch content while something is still under way, in the real window: the update panel's
// launch line opened during the host's own launch check follows it to its end, and a launch
// page that never says it is ready shows the overlay's loading line instead of a blank frame.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { freshDataDir, startHost } from "../lib/host-harness.mjs";
import { HostPlanner } from "../lib/page-models.mjs";
import { emptyPlannerDocument, openLaunchPicker, plannedItem } from "../lib/planner.mjs";
import { until } from "../lib/wait.mjs";
import { makeReleaseKey } from "../../stand-ins/launch-release-host.mjs";

/** A release host that holds every request until let go, then answers 404. */
async function startStallingReleaseHost() {
  const held = [];
  let open = false;
  const answer = (response) => response.writeHead(404).end("not here");
  const server = createServer((request, response) => {
    request.resume();
    if (open) answer(response);
    else held.push(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    base: `http://127.0.0.1:${port}/launch-stable/`,
    held: () => held.length,
    letGo() {
      open = true;
      for (const response of held.splice(0)) answer(response);
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

// A focus item of ten minutes that is on now.
function plannerDocument(now) {
  return emptyPlannerDocument({
    items: [
      plannedItem("wait-item", "背单词 Unit 3", now - 5_000, { duration: 10, kind: "focus" }),
    ],
  });
}

describe("launch content that is still under way", () => {
  let host;
  let releases;
  const dataDir = freshDataDir("tavrel-launch-wait-");

  before(async () => {
    // The current bundle's page loads but never tells the planner it is ready.
    const current = path.join(dataDir, "launch", "current");
    mkdirSync(current, { recursive: true });
    writeFileSync(
      path.join(current, "index.html"),
      "<!doctype html><title>silent</title><body style='background:#000'></body>",
    );
    writeFileSync(
      path.join(current, "bundle.json"),
      JSON.stringify({ protocol: 1, version: "9.1.0" }),
    );
    releases = await startStallingReleaseHost();
    // A build without a launch key never asks the release host, so this one gets a key.
    host = await startHost({
      dataDir,
      args: [
        `--launch-release-base=${releases.base}`,
        `--launch-public-key=${makeReleaseKey().publicKeyBase64}`,
      ],
    });
    await host.waitForPage();
  });
  after(async () => {
    await host?.close();
    await releases?.close();
  });

  test("the launch line opened during the host's own check follows it to its end", async () => {
    // The host checks by itself 8 s after start; the release host holds that check.
    await until(() => releases.held() > 0, {
      timeoutMs: 20_000,
      what: "the host's own check to reach the release host",
    });
    assert.equal(releases.held(), 1, "the host's own check reached the release host");
    assert.equal((await host.invoke("launch_status")).value.busy, true);

    await new HostPlanner(host).goToStats();
    const busyLine = await host.waitFor(
      () => {
        const line = document.querySelector(".launch-content");
        line?.scrollIntoView({ block: "center" });
        return line?.textContent;
      },
      { what: "the launch line" },
    );
    assert.equal(busyLine, "发射模式内容 9.1.0 正在检查…");
    await host.waitForAnimations("the tiles' entrance");
    await host.screenshot("launch-line-busy");

    releases.letGo();
    const line = await host.waitFor(
      () => {
        const text = document.querySelector(".launch-content")?.textContent ?? "";
        return text.endsWith("检查内容") ? text : null;
      },
      { timeoutMs: 10_000, what: "the line to follow the check's end" },
    );
    assert.match(line, /^发射模式内容 9\.1\.0 · 检查失败：.+ 检查内容$/);
    await host.screenshot("launch-line-after-check");
  });

  test("a launch page that never says ready shows the loading line over its frame", async () => {
    const now = await host.execute(() => Date.now());
    await openLaunchPicker(host, plannerDocument(now), "开始专注 10 分钟");
    await host.execute(() =>
      /** @type {HTMLElement} */ (document.querySelector(".picker-go")).click(),
    );
    const shown = await host.waitFor(
      () => {
        const line = document.querySelector(".focus > .launch-loading");
        if (!line || !document.querySelector("iframe.launch-frame")) return null;
        const box = line.getBoundingClientRect();
        const at = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        return {
          text: line.textContent,
          centred: Math.abs(box.top + box.height / 2 - innerHeight / 2) < 2,
          frameBehind: getComputedStyle(line).pointerEvents === "none" && at?.tagName === "IFRAME",
        };
      },
      { what: "the loading line" },
    );
    assert.deepEqual(shown, { text: "正在载入发射场…", centred: true, frameBehind: true });
    assert.equal(await host.execute(() => document.querySelector(".launch-broken")), null);
    await host.waitForAnimations("the overlay's entrance");
    await host.screenshot("launch-loading");
  });
});
