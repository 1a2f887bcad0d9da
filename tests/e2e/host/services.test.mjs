// The page services through the real bridge in the real window: HTTP fetch
// against a local target, secrets in the session's keyring, and the signed
// self-update from a local release host with keys made for this run.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { hostBinary, startHost } from "../lib/host-harness.mjs";
import { until } from "../lib/wait.mjs";
import { eventPieces, startHttpTarget } from "../../stand-ins/http-target.mjs";
import { feedDocument, startReleaseHost } from "../../stand-ins/release-host.mjs";

// In the page: one fetch through the raw commands, every body piece with the
// time it arrived.
async function fetchInPage(url, method, headers) {
  const bridge = window.__TAVREL_HOST__;
  const rid = await bridge.invoke("plugin:http|fetch", {
    clientConfig: { method, url, headers, data: null },
  });
  const head = await bridge.invoke("plugin:http|fetch_send", { rid });
  const decoder = new TextDecoder();
  const pieces = [];
  try {
    for (;;) {
      const piece = /** @type {{ data: string, done: boolean }} */ (
        await bridge.invoke("plugin:http|fetch_read_body", { rid })
      );
      const bytes = Uint8Array.from(atob(piece.data), (c) => c.charCodeAt(0));
      if (bytes.length)
        pieces.push({ text: decoder.decode(bytes, { stream: true }), at: performance.now() });
      if (piece.done) return { head, pieces, error: null };
    }
  } catch (error) {
    return { head, pieces, error: String(error.message) };
  }
}

function filesHolding(root, needle) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const file = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(file);
      else if (entry.isFile() && readFileSync(file).includes(needle)) found.push(file);
    }
  };
  walk(root);
  return found;
}

describe("page services in the host", () => {
  let host;
  let target;
  before(async () => {
    target = await startHttpTarget();
    host = await startHost();
    await host.waitForPage();
  });
  after(async () => {
    await host?.close();
    await target?.close();
  });

  test("a streamed reply arrives in pieces", async () => {
    const result = await host.execute(fetchInPage, target.url("/events"), "GET", [
      ["accept", "text/event-stream"],
    ]);
    assert.equal(result.error, null);
    assert.equal(result.head.status, 200);
    assert.ok(
      result.head.headers.some(
        ([n, v]) => n.toLowerCase() === "content-type" && v === "text/event-stream",
      ),
    );
    assert.equal(result.pieces.map((p) => p.text).join(""), eventPieces.join(""));
    assert.ok(result.pieces.length >= 2, `pieces: ${result.pieces.length}`);
    // The target sends three pieces 150 ms apart. A busy page may read the first two together,
    // so one gap of the target's is what shows the body was not held back until its end.
    const spread = result.pieces.at(-1).at - result.pieces[0].at;
    assert.ok(spread >= 120, `the pieces came ${spread} ms apart, not as one`);
    assert.equal(target.log.at(-1).headers.accept, "text/event-stream");
  });

  test("redirects end at the final address; a reset body is an error", async () => {
    const redirected = await host.execute(fetchInPage, target.url("/redirect"), "GET", []);
    assert.equal(redirected.head.status, 200);
    assert.equal(redirected.head.url, target.url("/final"));
    const reset = await host.execute(fetchInPage, target.url("/reset"), "GET", []);
    assert.equal(reset.head.status, 200);
    assert.ok(reset.error, "a reset body must not end cleanly");
  });

  test("abort rejects the waiting call", async () => {
    const hangs = () => target.log.filter((request) => request.path === "/hang").length;
    const before = hangs();
    await host.execute(async (url) => {
      const bridge = window.__TAVREL_HOST__;
      const rid = await bridge.invoke("plugin:http|fetch", {
        clientConfig: { method: "GET", url },
      });
      const pending = bridge.invoke("plugin:http|fetch_send", { rid }).then(
        () => "answered",
        (error) => String(error.message),
      );
      window.hanging = { rid, pending };
    }, target.url("/hang"));
    // Cancelled once the request is out and waiting for its answer.
    await until(() => hangs() > before, { what: "the request at the target" });
    const outcome = await host.execute(async () => {
      await window.__TAVREL_HOST__.invoke("plugin:http|fetch_cancel", { rid: window.hanging.rid });
      return window.hanging.pending;
    });
    assert.match(outcome, /aborted/);
  });

  test("ftp: and other schemes are refused", async () => {
    for (const url of ["ftp://127.0.0.1/file", "file:///etc/passwd"]) {
      const answer = await host.invoke("plugin:http|fetch", {
        clientConfig: { method: "GET", url },
      });
      assert.equal(answer.ok, false, url);
      assert.match(answer.error, /not allowed|only http and https/);
    }
  });

  test("a secret round-trips, is absent after delete and never lands in the data folder", async () => {
    const secret = `ghp_e2e_${process.pid}_${Date.now()}`;
    assert.deepEqual(
      await host.invoke("plugin:secrets|set", { name: "github-token", value: secret }),
      {
        ok: true,
        value: null,
      },
    );
    assert.deepEqual(await host.invoke("plugin:secrets|get", { name: "github-token" }), {
      ok: true,
      value: secret,
    });
    // Local storage is written out when the page is; give it the chance.
    await host.execute(() => localStorage.setItem("tavrel.e2e", "1"));
    assert.deepEqual(filesHolding(host.dataDir, secret), []);
    assert.deepEqual(await host.invoke("plugin:secrets|delete", { name: "github-token" }), {
      ok: true,
      value: null,
    });
    assert.deepEqual(await host.invoke("plugin:secrets|get", { name: "github-token" }), {
      ok: true,
      value: null,
    });
  });
});

describe("self-update from a signed feed", () => {
  let work;
  let release;
  let host;
  let program;
  let original;
  let marker;
  const keys = {};
  // The trusted comment names the version the package is for.
  const signature = (file, key, version = "0.4.7") => (
    execFileSync("minisign", ["-S", "-s", key, "-m", file, "-t", `tavrel ${version}`]),
    Buffer.from(readFileSync(`${file}.minisig`)).toString("base64")
  );

  before(async () => {
    work = mkdtempSync(path.join(tmpdir(), "tavrel-update-"));
    for (const name of ["good", "other"]) {
      keys[name] = { pub: path.join(work, `${name}.pub`), sec: path.join(work, `${name}.sec`) };
      execFileSync("minisign", ["-G", "-W", "-f", "-p", keys[name].pub, "-s", keys[name].sec]);
    }
    // The program under test runs from a copy that the update may replace.
    program = path.join(work, "tavrel-test");
    copyFileSync(hostBinary, program);
    original = readFileSync(program);
    marker = path.join(work, "restarted");
    release = await startReleaseHost();
    host = await startHost({
      binary: program,
      env: { TAVREL_E2E_MARKER: marker },
      args: [
        `--updater-endpoint=${release.url("/latest.json")}`,
        `--updater-pubkey=${readFileSync(keys.good.pub).toString("base64")}`,
      ],
    });
    await host.waitForPage();
  });
  after(async () => {
    await host?.close();
    await release?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });

  const check = () => host.invoke("plugin:updater|check");
  const install = (rid) =>
    host.execute(async (rid) => {
      const bridge = window.__TAVREL_HOST__;
      const events = [];
      const channel = bridge.channel((message) => events.push(message));
      try {
        await bridge.invoke("plugin:updater|download_and_install", { rid, onEvent: channel });
        // The channel's last events may come after the call's answer.
        for (const end = Date.now() + 5000; events.at(-1)?.event !== "Finished";) {
          if (Date.now() > end) break;
          await new Promise((resolve) => setTimeout(resolve, 20));
        }
        return { ok: true, events };
      } catch (error) {
        return { ok: false, error: String(error.message), events };
      } finally {
        bridge.closeChannel(channel);
      }
    }, rid);

  test("offers only a strictly newer version and reports feed failures", async () => {
    /** @type {[string, object | string | null, RegExp | null][]} */
    const cases = [
      [
        "equal",
        feedDocument({ version: "0.4.6", url: "http://127.0.0.1/x", signature: "x" }),
        null,
      ],
      [
        "older",
        feedDocument({ version: "0.4.5", url: "http://127.0.0.1/x", signature: "x" }),
        null,
      ],
      ["missing", null, /404/],
      ["not JSON", "<html>", /not a JSON object/],
      [
        "no entry for this platform",
        feedDocument({
          version: "0.4.7",
          url: "http://127.0.0.1/x",
          signature: "x",
          platform: "windows-x86_64",
        }),
        /no package for linux/,
      ],
    ];
    for (const [name, feed, error] of cases) {
      release.feed = feed;
      const answer = await check();
      if (error) {
        assert.equal(answer.ok, false, name);
        assert.match(answer.error, error, name);
      } else {
        assert.deepEqual(answer, { ok: true, value: null }, name);
      }
    }
  });

  test("a tampered, foreign or truncated package is refused and the old program stays", async () => {
    const bytes = Buffer.from(`new program ${"x".repeat(200_000)}`);
    const good = path.join(work, "good.bin");
    const tampered = path.join(work, "tampered.bin");
    writeFileSync(good, bytes);
    writeFileSync(tampered, Buffer.concat([bytes, Buffer.from("!")]));
    release.packages.set("good", bytes);
    /** @type {[string, string, string, RegExp][]} */
    const cases = [
      ["tampered", "/pkg/good", signature(tampered, keys.good.sec), /does not match/],
      ["wrong key id", "/pkg/good", signature(good, keys.other.sec), /key id/],
      ["truncated", "/pkg/good?truncate=1", signature(good, keys.good.sec), /cut short/],
      [
        "signed for an older version",
        "/pkg/good",
        signature(good, keys.good.sec, "0.4.5"),
        /signature is for "tavrel 0.4.5", not for "tavrel 0.4.7"/,
      ],
    ];
    for (const [name, url, sig, error] of cases) {
      release.feed = feedDocument({ version: "0.4.7", url: release.url(url), signature: sig });
      const found = await check();
      assert.equal(found.ok, true, name);
      assert.equal(found.value.version, "0.4.7");
      const outcome = await install(found.value.rid);
      assert.equal(outcome.ok, false, name);
      assert.match(outcome.error, error, name);
      assert.ok(readFileSync(program).equals(original), `${name}: the program is unchanged`);
    }
    assert.deepEqual(
      readdirSync(work).filter((f) => f.startsWith(".tavrel-test")),
      [],
      "nothing is left beside the program",
    );
  });

  test("a signed update installs with progress events", async () => {
    // The new "program" only leaves a mark, so the restart shows which one runs.
    const bytes = Buffer.from(
      `#!/bin/sh\necho "$@" > "$TAVREL_E2E_MARKER"\n${"#".repeat(150_000)}\n`,
    );
    const file = path.join(work, "update.bin");
    writeFileSync(file, bytes);
    release.packages.set("update", bytes);
    const mode = statSync(program).mode & 0o777;
    release.feed = feedDocument({
      version: "0.4.7",
      url: release.url("/pkg/update?slow=20"),
      signature: signature(file, keys.good.sec),
    });
    const found = await check();
    assert.equal(found.ok, true);
    assert.equal(found.value.body, "测试版本");
    const outcome = await install(found.value.rid);
    assert.equal(outcome.ok, true, outcome.error);
    const names = outcome.events.map((e) => e.event);
    assert.equal(names[0], "Started");
    assert.equal(outcome.events[0].data.contentLength, bytes.length);
    assert.equal(names.at(-1), "Finished");
    assert.ok(names.filter((n) => n === "Progress").length >= 2, names.join(","));
    const received = outcome.events
      .filter((e) => e.event === "Progress")
      .reduce((sum, e) => sum + e.data.chunkLength, 0);
    assert.equal(received, bytes.length);
    assert.ok(readFileSync(program).equals(bytes), "the program file is the new one");
    assert.equal(statSync(program).mode & 0o777, mode);

    // The restart runs the new file, not the old one still mapped in memory.
    await host.invoke("plugin:process|restart").catch(() => undefined);
    await until(() => existsSync(marker), { what: "the restarted program's mark" });
    assert.match(readFileSync(marker, "utf8"), /--automation/);
  });
});
