// A rollback on a launch folder that cannot take it: a full file system and a
// read-only one. The command answers the failure with its cause, and
// "current", "previous" and "bad.json" stay as they were; once there is room
// again the same rollback goes through.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  closeSync,
  existsSync,
  mkdirSync,
  openSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { freshDataDir, startHost } from "../lib/host-harness.mjs";

function writeBundle(dir, version) {
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, "index.html"), `<!doctype html><title>launch ${version}</title>`);
  writeFileSync(path.join(dir, "bundle.json"), JSON.stringify({ protocol: 1, version }));
}

/** Fills the file system of dir up to its last byte with one file. */
function fill(file) {
  const fd = openSync(file, "w");
  const chunk = Buffer.alloc(4096, 120);
  try {
    for (;;) writeSync(fd, chunk);
  } catch (error) {
    if (error.code !== "ENOSPC") throw error;
  } finally {
    closeSync(fd);
  }
  // What a small write may still find in a part-used block.
  const tail = openSync(file, "a");
  try {
    for (;;) writeSync(tail, Buffer.alloc(1, 120));
  } catch (error) {
    if (error.code !== "ENOSPC") throw error;
  } finally {
    closeSync(tail);
  }
}

const dataDir = freshDataDir("tavrel-launch-disk-");
const launch = path.join(dataDir, "launch");
mkdirSync(launch);
let mounted = false;
try {
  execFileSync("mount", ["-t", "tmpfs", "-o", "size=64k,mode=0755", "tmpfs", launch], {
    stdio: "ignore",
  });
  mounted = true;
} catch {
  // Not allowed here (mounting needs root): the test says so and is skipped.
}

const version = (name) => {
  try {
    return JSON.parse(readFileSync(path.join(launch, name, "bundle.json"), "utf8")).version;
  } catch {
    return null;
  }
};
const entries = () =>
  readdirSync(launch)
    .filter((name) => name !== ".lock")
    .sort();

describe(
  "a rollback on a launch folder that cannot take it",
  { skip: !mounted && "tmpfs cannot be mounted here" },
  () => {
    let host;

    before(async () => {
      writeBundle(path.join(launch, "current"), "1.2.0");
      writeBundle(path.join(launch, "previous"), "1.1.0");
      host = await startHost({ dataDir });
      await host.waitForPage();
    });
    after(async () => {
      await host?.close();
      if (mounted) execFileSync("umount", ["-l", launch]);
      rmSync(dataDir, { recursive: true, force: true });
    });

    test("on a full file system it fails with the cause and changes nothing", async () => {
      fill(path.join(launch, "filler"));
      const answer = await host.invoke("launch_rollback");
      assert.equal(answer.ok, false);
      assert.match(
        answer.error,
        /^the launch bundle 1\.2\.0 was not disabled: .*No space left on device/,
      );
      assert.deepEqual(entries(), ["current", "filler", "previous"]);
      assert.equal(version("current"), "1.2.0");
      assert.equal(version("previous"), "1.1.0");
      const status = await host.invoke("launch_status");
      assert.equal(status.value.active, "1.2.0");

      // With room again the same rollback goes through.
      rmSync(path.join(launch, "filler"));
      assert.deepEqual(await host.invoke("launch_rollback"), { ok: true, value: "1.2.0" });
      assert.deepEqual(entries(), ["bad.json", "current"]);
      assert.equal(version("current"), "1.1.0");
      assert.equal(readFileSync(path.join(launch, "bad.json"), "utf8"), '["1.2.0"]');
    });

    test("on a read-only file system it fails with the cause and changes nothing", async () => {
      writeBundle(path.join(launch, "previous"), "1.0.0");
      execFileSync("mount", ["-o", "remount,ro", launch]);
      try {
        const answer = await host.invoke("launch_rollback");
        assert.equal(answer.ok, false);
        assert.match(
          answer.error,
          /^the launch bundle 1\.1\.0 was not disabled: .*Read-only file system/,
        );
        assert.deepEqual(entries(), ["bad.json", "current", "previous"]);
        assert.equal(version("current"), "1.1.0");
        assert.equal(version("previous"), "1.0.0");
        assert.equal(existsSync(path.join(launch, "current", "index.html")), true);
        assert.equal(readFileSync(path.join(launch, "bad.json"), "utf8"), '["1.2.0"]');
      } finally {
        execFileSync("mount", ["-o", "remount,rw", launch]);
      }
    });
  },
);
