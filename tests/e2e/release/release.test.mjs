// A release build as `make release` makes it, with keys made for this run
// and addresses pointing at local stand-ins: the app updates itself from the
// compiled feed, and a launch release signed with minisign is checked,
// staged, promoted and served. A development build without keys says so.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { buildDir, freshDataDir, startHost } from "../lib/host-harness.mjs";
import { sleep, until } from "../lib/wait.mjs";
import { feedDocument, startReleaseHost } from "../../stand-ins/release-host.mjs";
import { startLaunchReleaseHost } from "../../stand-ins/launch-release-host.mjs";
import { launchPublicKey, makeLaunchRelease } from "../../../scripts/launch-release.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const releaseDir = process.env.TAVREL_RELEASE_BUILD_DIR ?? `${buildDir}-release`;
const releaseProgram = path.join(releaseDir, "tavrel-test");

function makeRelease(settings, dir) {
  const args = [
    "release",
    `RELEASE_DIR=${dir}`,
    ...Object.entries(settings).map(([k, v]) => `${k}=${v}`),
  ];
  return new Promise((resolve) => {
    const child = spawn("make", args, { cwd: repoRoot, stdio: ["ignore", "pipe", "pipe"] });
    let output = "";
    child.stdout.on("data", (chunk) => (output += chunk));
    child.stderr.on("data", (chunk) => (output += chunk));
    child.on("exit", (code) => resolve({ code, output }));
  });
}

describe("a release build with throwaway keys", () => {
  let work;
  let feedHost;
  let launchHost;
  const keys = {};

  before(
    async () => {
      work = mkdtempSync(path.join(tmpdir(), "tavrel-release-"));
      for (const name of ["update", "launch"]) {
        keys[name] = { pub: path.join(work, `${name}.pub`), sec: path.join(work, `${name}.key`) };
        execFileSync("minisign", ["-G", "-W", "-f", "-p", keys[name].pub, "-s", keys[name].sec]);
      }
      feedHost = await startReleaseHost();
      launchHost = await startLaunchReleaseHost();
      const settings = {
        TAVREL_UPDATE_PUBKEY: readFileSync(keys.update.pub).toString("base64"),
        TAVREL_LAUNCH_PUBLIC_KEY: launchPublicKey(keys.launch.pub),
        TAVREL_UPDATE_FEED_URL: feedHost.url("/latest.json"),
        TAVREL_LAUNCH_RELEASE_BASE: launchHost.releaseBase,
        TAVREL_LAUNCH_DOWNLOAD_PREFIX: launchHost.downloadPrefix,
        TAVREL_TEST_PROGRAM: "ON", // the same program with WebDriver automation
      };
      const built = await makeRelease(settings, releaseDir);
      assert.equal(built.code, 0, built.output);
    },
    { timeout: 600_000 },
  );
  after(async () => {
    await feedHost?.close();
    await launchHost?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test("make release refuses to configure without both public keys", async () => {
    const refused = await makeRelease(
      { TAVREL_UPDATE_PUBKEY: readFileSync(keys.update.pub).toString("base64") },
      path.join(work, "refused"),
    );
    assert.notEqual(refused.code, 0);
    assert.match(refused.output, /A release build needs the setting TAVREL_LAUNCH_PUBLIC_KEY/);
  });

  test("the app update is offered, downloaded, verified, installed and restarted into", async () => {
    const program = path.join(work, "app", "tavrel-test");
    mkdirSync(path.dirname(program));
    copyFileSync(releaseProgram, program);
    const marker = path.join(work, "restarted");
    // The new "program" only leaves a mark, so the restart shows which one runs.
    const bytes = Buffer.from(
      `#!/bin/sh\necho "$@" > "$TAVREL_E2E_MARKER"\n${"#".repeat(100_000)}\n`,
    );
    const file = path.join(work, "update.bin");
    writeFileSync(file, bytes);
    execFileSync("minisign", ["-S", "-s", keys.update.sec, "-m", file, "-t", "tavrel 0.4.7"]);
    feedHost.packages.set("update", bytes);
    feedHost.feed = feedDocument({
      version: "0.4.7",
      url: feedHost.url("/pkg/update"),
      signature: readFileSync(`${file}.minisig`).toString("base64"),
    });

    const host = await startHost({
      binary: program,
      builtInSettings: true,
      env: { TAVREL_E2E_MARKER: marker },
    });
    try {
      await host.waitForPage();
      // The silent check 8 s after start finds the update; the chip offers it.
      const chip = await host.waitFor(
        () => document.querySelector("button.update-chip")?.textContent ?? "",
        { timeoutMs: 25_000, what: "the update chip" },
      );
      assert.equal(chip, "有新版本 0.4.7 · 更新并重启");
      await host.execute(() =>
        /** @type {HTMLElement} */ (document.querySelector("button.update-chip")).click(),
      );
      await until(() => existsSync(marker), { what: "the restarted program", timeoutMs: 20_000 });
      assert.match(readFileSync(marker, "utf8"), /--automation/);
      assert.ok(readFileSync(program).equals(bytes), "the program file is the new one");
      const asked = feedHost.log.map((entry) => entry.path);
      assert.ok(asked.includes("/latest.json") && asked.includes("/pkg/update"), asked.join(","));
    } finally {
      await host.close();
    }
  });

  test("a launch release is checked, staged, promoted and served", async () => {
    const bundle = path.join(work, "bundle");
    mkdirSync(path.join(bundle, "assets"), { recursive: true });
    writeFileSync(path.join(bundle, "index.html"), "<!doctype html><title>launch 2.0.0</title>");
    writeFileSync(
      path.join(bundle, "bundle.json"),
      JSON.stringify({ protocol: 1, version: "2.0.0" }),
    );
    writeFileSync(path.join(bundle, "assets", "app.js"), "export const launch = 2;");
    const out = path.join(work, "launch-release");
    const made = makeLaunchRelease({
      bundleDir: bundle,
      archiveUrl: launchHost.archiveUrl,
      secretKey: keys.launch.sec,
      outDir: out,
    });
    launchHost.publish({
      manifest: made.manifest,
      signature: readFileSync(path.join(out, "manifest.sig"), "utf8"),
      archive: made.archive,
    });

    const dataDir = freshDataDir("tavrel-release-launch-");
    let host = await startHost({ dataDir, binary: releaseProgram, builtInSettings: true });
    try {
      await host.waitForPage();
      let status = (await host.invoke("launch_check")).value;
      while (status.busy) {
        await sleep(100);
        status = (await host.invoke("launch_status")).value;
      }
      assert.equal(status.error, null);
      assert.equal(status.pending, "2.0.0");
      assert.equal(status.active, "1.0.0"); // the built-in bundle, until the next start
      await host.close();

      host = await startHost({ dataDir, binary: releaseProgram, builtInSettings: true });
      await host.waitForPage();
      status = (await host.invoke("launch_status")).value;
      assert.equal(status.active, "2.0.0");
      assert.equal(status.pending, null);
      const served = await host.execute(async () => {
        const read = (p) =>
          fetch(`tvlaunch://localhost/${p}`, { cache: "no-store" }).then((r) => r.text());
        return { info: JSON.parse(await read("bundle.json")), script: await read("assets/app.js") };
      });
      assert.equal(served.info.version, "2.0.0");
      assert.equal(served.script, "export const launch = 2;");
    } finally {
      await host.close();
      rmSync(dataDir, { recursive: true, force: true });
    }
  });
});

describe("a development build without keys", () => {
  test("says in plain words that it has no update key", async () => {
    const host = await startHost();
    try {
      await host.waitForPage();
      assert.deepEqual(await host.invoke("plugin:updater|check"), {
        ok: false,
        error: "这个版本没有内置更新密钥，不能自动更新",
      });
      const status = (await host.invoke("launch_check")).value;
      assert.equal(status.error, "这个版本没有内置更新密钥，不能自动更新");
    } finally {
      await host.close();
    }
  });
});
