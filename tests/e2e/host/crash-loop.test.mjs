// A web process that dies at start: the host reloads the page after one death,
// and after a few within a minute stops, tells the user in a plain window and
// exits once that window is closed.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import { test } from "node:test";
import { descendants, freshDataDir, hostBinary } from "../lib/host-harness.mjs";

const xdotool = (...args) => {
  try {
    return execFileSync("xdotool", args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] })
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // nothing found
  }
};

function webProcesses(root) {
  return descendants(root).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, "utf8").startsWith("WebKitWebProces");
    } catch {
      return false;
    }
  });
}

async function until(probe, what, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(25);
  }
}

test("a web process killed at every start ends in the message, and closing it ends the program", async () => {
  const dataDir = freshDataDir("tavrel-crash-");
  const child = spawn(
    hostBinary,
    [`--data-dir=${dataDir}`, "--launch-release-base=http://127.0.0.1:9/"],
    {
      stdio: ["ignore", "ignore", "pipe"],
    },
  );
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) =>
    child.on("exit", (code, signal) => resolve({ code, signal })),
  );
  try {
    const killed = new Set();
    for (let death = 1; death <= 3; death++) {
      // Each reload starts a new web process; it is killed as soon as it is seen.
      const pid = await until(
        () => webProcesses(child.pid).find((p) => !killed.has(p)),
        `web process ${death}`,
      );
      // Not in its first moments: WebKit itself aborts the program when a web
      // process dies before it has told the program its process id.
      await sleep(400);
      process.kill(pid, "SIGKILL");
      killed.add(pid);
    }
    await until(() => stderr.includes("it is not started again"), "the host to give up");
    // The message stands alone in its window, and no new web process comes.
    const dialog = await until(() => {
      const found = xdotool("search", "--onlyvisible", "--name", "^Tavrel$").filter((id) =>
        execFileSync("xprop", ["-id", id, "_NET_WM_WINDOW_TYPE"], { encoding: "utf8" }).includes(
          "DIALOG",
        ),
      );
      return found.at(-1);
    }, "the message window");
    await sleep(1500);
    assert.deepEqual(
      webProcesses(child.pid).filter((p) => !killed.has(p)),
      [],
      "the page was started again",
    );
    assert.equal(child.exitCode, null, "the program waits for the message to be read");

    xdotool("windowfocus", "--sync", dialog);
    xdotool("key", "--clearmodifiers", "Return");
    const end = await Promise.race([exited, sleep(10_000).then(() => "still running")]);
    assert.deepEqual(end, { code: 1, signal: null });
    assert.match(stderr, /ended 3 times within a minute/);
  } finally {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  }
});
