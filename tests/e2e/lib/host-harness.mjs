// Drives the real host window through WebKit's WebDriver (WebKitWebDriver).
// Each startHost() gets its own driver, its own program instance and, unless
// told otherwise, a fresh data folder. Plain HTTP (Node's fetch) is the client.
//
//   const host = await startHost();
//   await host.waitFor(() => document.querySelector("#root")?.childElementCount > 0);
//   const version = await host.invoke("plugin:app|version");
//   await host.screenshot("window");
//   await host.close();
import { spawn } from "node:child_process";
import { mkdtempSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { animationsSettled, sleep, until } from "./wait.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const buildDir = process.env.TAVREL_BUILD_DIR ?? path.join(repoRoot, "build");
export const testOutput = process.env.TAVREL_TEST_OUTPUT ?? path.join(repoRoot, "test-output");
export const hostBinary = path.join(buildDir, "tavrel-test");
export const productBinary = path.join(buildDir, "tavrel");

const NEW_SESSION_TIMEOUT_MS = 30_000;
const COMMAND_TIMEOUT_MS = 30_000;

/** A fresh, empty folder for one program's per-user data. */
export function freshDataDir(prefix = "tavrel-host-") {
  return mkdtempSync(path.join(tmpdir(), prefix));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
      server.close(() => resolve(port));
    });
  });
}

class WebDriverError extends Error {
  constructor(status, value) {
    super(`WebDriver ${status}: ${value?.error ?? ""} ${value?.message ?? JSON.stringify(value)}`);
    this.status = status;
    this.value = value;
  }
}

async function request(base, method, route, body, timeoutMs = COMMAND_TIMEOUT_MS) {
  const response = await fetch(base + route, {
    method,
    headers: body === undefined ? undefined : { "content-type": "application/json; charset=utf-8" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const text = await response.text();
  let json;
  try {
    json = JSON.parse(text);
  } catch {
    throw new WebDriverError(response.status, { message: text });
  }
  if (!response.ok) throw new WebDriverError(response.status, json.value);
  return json.value;
}

async function startDriver(env) {
  const port = await freePort();
  const driver = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let log = "";
  driver.stdout.on("data", (chunk) => (log += chunk));
  driver.stderr.on("data", (chunk) => (log += chunk));
  const exited = new Promise((resolve) => driver.once("exit", resolve));
  const base = `http://127.0.0.1:${port}`;
  const deadline = Date.now() + 10_000;
  for (;;) {
    if (driver.exitCode !== null) throw new Error(`WebKitWebDriver ended at start:\n${log}`);
    try {
      await request(base, "GET", "/status", undefined, 1000);
      break;
    } catch (error) {
      if (Date.now() > deadline) {
        driver.kill("SIGKILL");
        throw new Error(`WebKitWebDriver did not answer: ${error.message}\n${log}`);
      }
      await sleep(50);
    }
  }
  return { base, driver, exited, log: () => log };
}

/**
 * Starts the test build of the program under WebDriver.
 * options.dataDir: reuse a data folder (e.g. to test a restart); fresh otherwise.
 * options.args: more program arguments (e.g. "--updater-endpoint=...").
 * options.env: extra environment for the driver and so for the program.
 * options.binary: another program file (default build/tavrel-test).
 * options.builtInSettings: keep the release addresses compiled into the
 *   program (a release build pointed at stand-ins) instead of a closed port.
 */
export async function startHost(options = {}) {
  const dataDir = options.dataDir ?? freshDataDir();
  const env = { ...process.env, NO_AT_BRIDGE: "1", ...(options.env ?? {}) };
  const { base, driver, exited, log } = await startDriver(env);
  let sessionId;
  try {
    const session = await request(
      base,
      "POST",
      "/session",
      {
        capabilities: {
          alwaysMatch: {
            "webkitgtk:browserOptions": {
              binary: options.binary ?? hostBinary,
              // The launch check 8 s after start must never reach the real
              // release host: point it at a closed local port unless the test
              // passes its own (a later argument wins).
              args: [
                "--automation",
                `--data-dir=${dataDir}`,
                ...(options.builtInSettings
                  ? []
                  : ["--launch-release-base=http://127.0.0.1:9/launch-stable/"]),
                ...(options.args ?? []),
              ],
            },
          },
        },
      },
      NEW_SESSION_TIMEOUT_MS,
    );
    sessionId = session.sessionId;
  } catch (error) {
    driver.kill("SIGKILL");
    await exited;
    throw new Error(`could not start a session: ${error.message}\n${log()}`);
  }
  const s = `/session/${sessionId}`;
  let closed = false;

  const host = {
    dataDir,
    sessionId,
    driverLog: log,

    /** A key of the page's store as its file in the data folder holds it, or null. */
    storedKey(name) {
      try {
        return readFileSync(path.join(dataDir, "store", name), "utf8");
      } catch {
        return null;
      }
    },

    /** Stores a key through the page's bridge, as the page does; resolves once it is on disk. */
    async storeKey(name, text) {
      return host.execute((n, t) => window.__TAVREL_HOST__.storeWrite(n, t), name, text);
    },

    /** Every process the driver started (the program and its web view's), killed at once. */
    killProgram() {
      const pids = descendants(driver.pid);
      for (const pid of pids) {
        try {
          process.kill(pid, "SIGKILL");
        } catch {
          // already gone
        }
      }
      return pids.length;
    },

    /** Runs a function or script text in the page; promises are awaited. */
    async execute(script, ...args) {
      const body =
        typeof script === "function" ? `return (${script}).apply(null, arguments);` : script;
      return request(base, "POST", `${s}/execute/sync`, { script: body, args });
    },

    /** Runs a script that ends by calling its last argument. */
    async executeAsync(script, ...args) {
      const body =
        typeof script === "function" ? `return (${script}).apply(null, arguments);` : script;
      return request(base, "POST", `${s}/execute/async`, { script: body, args });
    },

    /** Calls a host command through the page's bridge: {ok, value} or {ok: false, error}. */
    async invoke(command, args) {
      return host.execute(
        (c, a) =>
          window.__TAVREL_HOST__.invoke(c, a ?? undefined).then(
            (value) => ({ ok: true, value: value ?? null }),
            (error) => ({ ok: false, error: String(error?.message ?? error) }),
          ),
        command,
        args ?? null,
      );
    },

    /**
     * Polls a page function (called with options.args) until it returns a truthy value.
     * @param {Function | string} predicate
     * @param {{ args?: unknown[], what?: string, timeoutMs?: number, intervalMs?: number }} [options]
     */
    async waitFor(predicate, { args = [], ...options } = {}) {
      return until(() => host.execute(predicate, ...args), options);
    },

    /** Waits until the page's finite animations (entrances, transitions) have ended. */
    async waitForAnimations(what = "the animations to end") {
      return host.waitFor(animationsSettled, { timeoutMs: 10_000, what });
    },

    /** Waits until the page's root has rendered. */
    async waitForPage(timeoutMs = 15_000) {
      return host.waitFor(
        () =>
          document.readyState === "complete" &&
          document.getElementById("root")?.childElementCount > 0,
        {
          timeoutMs,
          what: "the page to render",
        },
      );
    },

    /** Full-window PNG; saved as $TAVREL_TEST_OUTPUT/NAME.png when a name is given. */
    async screenshot(name) {
      const base64 = await request(base, "GET", `${s}/screenshot`);
      const png = Buffer.from(base64, "base64");
      if (name) {
        mkdirSync(testOutput, { recursive: true });
        writeFileSync(path.join(testOutput, `${name}.png`), png);
      }
      return png;
    },

    async windowRect() {
      return request(base, "GET", `${s}/window/rect`);
    },

    async setWindowRect(rect) {
      return request(base, "POST", `${s}/window/rect`, rect);
    },

    async title() {
      return request(base, "GET", `${s}/title`);
    },

    async url() {
      return request(base, "GET", `${s}/url`);
    },

    /** Any other WebDriver command on this session, e.g. ("POST", "/frame", { id }). */
    async send(method, route, body) {
      return request(base, method, `${s}${route}`, body);
    },

    /** Ends the session (the program closes with its window) and the driver. */
    async close() {
      if (closed) return;
      closed = true;
      try {
        await request(base, "DELETE", s, undefined, 10_000);
      } catch {
        // the program may already be gone
      }
      driver.kill("SIGTERM");
      const timer = setTimeout(() => driver.kill("SIGKILL"), 3000);
      await exited;
      clearTimeout(timer);
    },
  };
  return host;
}

/** The ids of every live process below `root`, read from /proc. */
export function descendants(root) {
  const children = new Map();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // ended while we looked
    }
  }
  const out = [];
  const walk = (pid) => {
    for (const child of children.get(pid) ?? []) {
      out.push(child);
      walk(child);
    }
  };
  walk(root);
  return out;
}

/**
 * Runs a program file directly (no driver) and collects its exit code and
 * output; used for start-up failures. Resolves {code, signal, stdout, stderr}.
 */
export function runProgram(binary, { args = [], env = process.env, timeoutMs = 15_000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(binary, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (chunk) => (stdout += chunk));
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("error", reject);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stdout, stderr });
    });
  });
}
