// The launch bundle in the real window: the tvlaunch scheme serves the active
// bundle to the page, launch_check stages a signed release from a local
// release host, the next start promotes it, and launch_rollback restores the
// bundle before it.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { freshDataDir, startHost } from "../lib/host-harness.mjs";
import {
  launchRelease,
  makeReleaseKey,
  startLaunchReleaseHost,
} from "../../stand-ins/launch-release-host.mjs";

function writeBundle(dir, version) {
  mkdirSync(path.join(dir, "assets"), { recursive: true });
  writeFileSync(path.join(dir, "index.html"), `<!doctype html><title>launch ${version}</title>`);
  writeFileSync(path.join(dir, "bundle.json"), JSON.stringify({ protocol: 1, version }));
  writeFileSync(path.join(dir, "assets", "app.js"), "export const launch = 1;");
}

// What the page sees of a tvlaunch address. The page's own origin differs, so
// a response without "access-control-allow-origin" would make the fetch fail;
// that header itself is not readable from the script.
function fetchLaunch(host, address) {
  return host.execute(async (url) => {
    const response = await fetch(url, { cache: "no-store" });
    return {
      status: response.status,
      type: response.headers.get("content-type"),
      cache: response.headers.get("cache-control"),
      body: await response.text(),
    };
  }, address);
}

async function launchStatus(host) {
  const answer = await host.invoke("launch_status");
  assert.equal(answer.ok, true, answer.error);
  // The members reach the page in the status's own order (read in the page:
  // the driver's own transport does not keep member order).
  const keys = await host.execute(() =>
    window.__TAVREL_HOST__.invoke("launch_status").then((value) => Object.keys(value).join(",")),
  );
  assert.equal(keys, "enabled,active,builtin,pending,busy,error,checked");
  return answer.value;
}

describe("the launch bundle in the host", () => {
  let releases;
  let host;
  const key = makeReleaseKey();
  const dataDir = freshDataDir("tavrel-launch-");
  const start = () =>
    startHost({
      dataDir,
      args: [
        `--launch-release-base=${releases.releaseBase}`,
        `--launch-download-prefix=${releases.downloadPrefix}`,
        `--launch-public-key=${key.publicKeyBase64}`,
      ],
    });

  before(async () => {
    releases = await startLaunchReleaseHost();
    writeBundle(path.join(dataDir, "launch", "current"), "1.2.0");
    host = await start();
    await host.waitForPage();
  });
  after(async () => {
    await host?.close();
    await releases?.close();
  });

  test("serves the current bundle on the tvlaunch scheme", async () => {
    const info = await fetchLaunch(host, "tvlaunch://localhost/bundle.json");
    assert.deepEqual(info, {
      status: 200,
      type: "application/json",
      cache: "no-cache",
      body: JSON.stringify({ protocol: 1, version: "1.2.0" }),
    });
    const script = await fetchLaunch(host, "tvlaunch://localhost/assets/app.js?v=1");
    assert.equal(script.status, 200);
    assert.equal(script.type, "text/javascript; charset=utf-8");
    const missing = await fetchLaunch(host, "tvlaunch://localhost/missing.png");
    assert.equal(missing.status, 404);
    const escaped = await fetchLaunch(host, "tvlaunch://localhost/assets%2Fapp.js");
    assert.equal(escaped.status, 403);
  });

  test("answers only localhost and never follows a link out of the bundle", async () => {
    writeFileSync(path.join(dataDir, "launch", "secret.txt"), "secret");
    symlinkSync("../secret.txt", path.join(dataDir, "launch", "current", "link.txt"));
    for (const address of [
      "tvlaunch://localhost/link.txt",
      "tvlaunch://evil.example/bundle.json",
      "tvlaunch:/bundle.json",
    ]) {
      const answer = await fetchLaunch(host, address);
      assert.deepEqual([answer.status, answer.body], [403, ""], address);
    }
  });

  test("reports the status and stages a signed release", async () => {
    const before = await launchStatus(host);
    assert.equal(before.enabled, true);
    assert.equal(before.active, "1.2.0");
    assert.equal(before.pending, null);

    releases.publish(
      launchRelease({ key, version: "1.3.0", archiveUrl: releases.archiveUrl, files: {} }),
    );
    let status = (await host.invoke("launch_check")).value;
    // The check at start may be running; then wait for it to end.
    for (let i = 0; status.busy && i < 100; i++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      status = await launchStatus(host);
    }
    assert.equal(status.error, null);
    assert.equal(status.checked, true);
    assert.equal(status.busy, false);
    assert.equal(status.pending, "1.3.0");
    assert.equal(status.active, "1.2.0");
    assert.ok(releases.log.some((entry) => entry.path.endsWith("/bundle.zip")));
    // Staged, not served: the page still gets the current bundle.
    const info = await fetchLaunch(host, "tvlaunch://localhost/bundle.json");
    assert.equal(JSON.parse(info.body).version, "1.2.0");
  });

  test("promotes at the next start and rolls a broken bundle back", async () => {
    await host.close();
    host = await start();
    await host.waitForPage();
    const promoted = await launchStatus(host);
    assert.equal(promoted.active, "1.3.0");
    assert.equal(promoted.pending, null);
    const info = await fetchLaunch(host, "tvlaunch://localhost/bundle.json");
    assert.equal(JSON.parse(info.body).version, "1.3.0");

    assert.deepEqual(await host.invoke("launch_rollback"), { ok: true, value: "1.3.0" });
    assert.equal((await launchStatus(host)).active, "1.2.0");
    const restored = await fetchLaunch(host, "tvlaunch://localhost/bundle.json");
    assert.equal(JSON.parse(restored.body).version, "1.2.0");
    assert.equal(readFileSync(path.join(dataDir, "launch", "bad.json"), "utf8"), '["1.3.0"]');
  });

  test("rejects a command name that is not one of the three", async () => {
    const answer = await host.invoke("launch_statuS");
    assert.equal(answer.ok, false);
  });
});
