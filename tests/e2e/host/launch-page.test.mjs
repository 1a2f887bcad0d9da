// The built-in launch page in the real window: served from the program's own
// launch folder on the tvlaunch scheme, embedded by a launch-mode focus
// session that runs from the checklist through lift-off to the keepsake, and
// credits one session to the planner.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { buildDir, startHost } from "../lib/host-harness.mjs";
import { englishFocusDocument, openLaunchPicker } from "../lib/planner.mjs";

describe("the built-in launch page", () => {
  let host;

  before(async () => {
    host = await startHost();
    await host.waitForPage();
  });
  after(async () => {
    await host?.close();
  });

  /** Runs `steps` with the driver inside the launch page's frame, then returns to the planner. */
  async function inLaunchFrame(steps) {
    const frame = await host.send("POST", "/element", {
      using: "css selector",
      value: "iframe.launch-frame",
    });
    await host.send("POST", "/frame", { id: frame });
    try {
      return await steps();
    } finally {
      await host.send("POST", "/frame/parent", {});
    }
  }
  const inLaunchPage = (fn, ...args) => inLaunchFrame(() => host.execute(fn, ...args));
  /** Waits inside the launch page until `fn` returns a truthy value. */
  const inLaunchPageUntil = (fn, what) =>
    inLaunchFrame(() => host.waitFor(fn, { timeoutMs: 15_000, what }));

  test("is served from the program's launch folder", async () => {
    const shipped = JSON.parse(readFileSync(path.join(buildDir, "launch", "bundle.json"), "utf8"));
    assert.equal(shipped.protocol, 1);
    const served = await host.execute(async () => {
      const response = await fetch("tvlaunch://localhost/bundle.json", { cache: "no-store" });
      return { status: response.status, body: await response.json() };
    });
    assert.deepEqual(served, { status: 200, body: shipped });
    const status = (await host.invoke("launch_status")).value;
    assert.equal(status.active, shipped.version);
    assert.equal(status.builtin, shipped.version);
  });

  test("runs a launch-mode session to its keepsake and credits it once", async () => {
    const now = await host.execute(() => Date.now());
    // The launch card is available once bundle.json has been read.
    await openLaunchPicker(
      host,
      englishFocusDocument(now - 5_000, { id: "launch-item", duration: 0.5 }),
      "开始专注 0.5 分钟",
    );
    // Note what the launch page tells the planner, in order.
    await host.execute(() => {
      window.launchMessages = [];
      window.addEventListener("message", (event) => {
        if (event.data?.tv === 1) window.launchMessages.push(event.data.type);
      });
      /** @type {HTMLElement} */ (document.querySelector(".picker-go")).click();
    });

    // The launch page loads in its frame with the session's address.
    const address = await host.waitFor(
      () => document.querySelector("iframe.launch-frame")?.getAttribute("src"),
      { what: "the launch frame" },
    );
    assert.match(address, /^tvlaunch:\/\/localhost\/index\.html\?embed=1&min=0\.5&title=/);
    assert.match(address, /&color=FF9F0A&seed=launch-item&top=64$/);
    const pre = await inLaunchPageUntil(
      () =>
        document.getElementById("pre")?.hidden === false && {
          title: document.getElementById("mission-title")?.textContent,
          meta: document.getElementById("mission-meta")?.textContent,
          top: getComputedStyle(document.documentElement).getPropertyValue("--top").trim(),
        },
      "the checklist",
    );
    assert.deepEqual(pre, {
      title: "背单词 Unit 3",
      meta: "英语 · 0.5 分钟 · 载荷 1 颗卫星",
      top: "64px",
    });
    await inLaunchFrame(() => host.waitForAnimations("the checklist card to settle in"));
    await host.screenshot("launch-page-checklist");

    await inLaunchPage(() => {
      document.querySelectorAll(".check").forEach((b) => /** @type {HTMLElement} */ (b).click());
      document.getElementById("go").click();
    });
    await inLaunchPageUntil(
      () => document.getElementById("count-num")?.textContent === "3",
      "the countdown at 3",
    );
    await host.screenshot("launch-page-countdown");

    // Lift-off starts the run; the planner shows the countdown over the page.
    await host.waitFor(() => document.querySelector(".focus.mode-launch.stage-run"), {
      timeoutMs: 10_000,
      what: "lift-off",
    });
    await inLaunchPageUntil(
      () => document.getElementById("phase")?.textContent.startsWith("绕地飞行"),
      "the rocket in orbit",
    );
    await host.screenshot("launch-page-flight");
    assert.equal(await host.execute(() => document.querySelector(".launch-broken")), null);

    // The half minute runs out: the keepsake, and then the page's report on it.
    await host.waitFor(() => document.querySelector(".focus.stage-done .launch-card"), {
      timeoutMs: 40_000,
      what: "the keepsake",
    });
    const card = await host.waitFor(
      () => {
        const small = document.querySelector(".launch-card-body small")?.textContent ?? "";
        if (!small.includes("·")) return null;
        return {
          small,
          headline: document.querySelector(".launch-card-body strong")?.textContent,
          rows: [...document.querySelectorAll(".launch-card-body dd")].map((d) => d.textContent),
          patch: document.querySelector("img.launch-card-patch")?.getAttribute("src")?.slice(0, 22),
          line: document.querySelector(".keepsake-line")?.textContent,
        };
      },
      { what: "the launch page's report" },
    );
    assert.match(card.small, /^TAVREL · TV-\d{3}$/);
    assert.equal(card.headline, "载荷已部署");
    assert.deepEqual(card.rows, ["1 分钟", "1 / 1 颗", "1 圈", "两级均已回收"]);
    assert.equal(card.patch, "data:image/png;base64,");
    assert.match(card.line, /^\d\d:\d\d 点火，\d\d:\d\d 任务完成，专注 1 分钟。$/);
    await host.waitForAnimations("the keepsake card's entrance");
    await inLaunchFrame(() => host.waitForAnimations("the frame behind the card to settle"));
    await host.screenshot("launch-page-keepsake");

    const stored = JSON.parse(host.storedKey("tavrel.data.v1"));
    assert.equal(stored.sessions.length, 1);
    const [session] = stored.sessions;
    assert.equal(session.itemId, "launch-item");
    assert.equal(session.end - session.start, 30_000);
    assert.equal(stored.items[0].done, true);
    assert.equal(host.storedKey("tavrel.focusMode"), "launch");

    await host.execute(() =>
      [...document.querySelectorAll(".focus-done button")]
        .map((b) => /** @type {HTMLElement} */ (b))
        .find((b) => b.textContent.includes("收下，回到今天"))
        .click(),
    );
    await host.waitFor(() => !document.querySelector(".focus"), { what: "the overlay to close" });
    const after = JSON.parse(host.storedKey("tavrel.data.v1"));
    assert.equal(after.sessions.length, 1);
    // Ready first, so the frame never counted the page as broken.
    const told = await host.execute(() => window.launchMessages);
    assert.deepEqual(told, ["ready", "liftoff", "finished"]);
  });
});
