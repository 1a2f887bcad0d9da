// Start-up benchmark: the host (build/tavrel-test, started directly as a user
// starts it) against Debian's chromium in app mode on the same built page
// served on 127.0.0.1, both on the same display and with the same planner data.
//
// Both programs are started through the same tiny launcher, which notes the
// time and its process id and then execs the program, so "start" is the
// program's own exec on both sides. Neither runs under a driver: the host's
// test build prints its page's first paint ("--report-first-paint"), and
// Playwright attaches to chromium's debugging port only after its start.
// Measured for each:
// - the time from that start to the page's first contentful paint, read from
//   the page's paint timing (so polling adds nothing), under each locale;
// - the memory of the program's whole process tree 5 s after its start (PSS
//   is the fair sum, since the processes share most of their pages);
// - the CPU time of that tree over 30 s with the window active (it has the
//   input focus) and 30 s with it inactive (the focus on the root window);
// - all of it again with a stored document of four school years, and on the
//   host the time from a click on the now card's start button to the focus
//   overlay's first frame (a warm start: the program ran before). That click
//   needs WebKitWebDriver, so the host runs once more under it per four-year
//   run; its paint is shown beside the direct one, for what the driver adds.
// One warm-up run of each is left out, so both sides meet a warm file cache.
// The sample runs get a fresh data folder or profile each (a first start, which
// stores the sample set); the four-year runs a fresh copy of one in which the
// document was stored. Chromium gets only the switches a user would need (the
// profile, the window size, a debugging port to read the timing); as root it
// cannot run its sandbox, which the host keeps. The report says which
// sandbox each side ran under.
import { execFileSync, spawn } from "node:child_process";
import {
  chmodSync,
  cpSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { brotliCompressSync, constants as zlib } from "node:zlib";
import { chromium } from "playwright-core";
import { runnerImport } from "vite";
import { buildDir, freshDataDir, hostBinary, startHost } from "../tests/e2e/lib/host-harness.mjs";

const runs = Number(process.env.TAVREL_BENCH_RUNS ?? 3);
const idleMs = Number(process.env.TAVREL_BENCH_IDLE_SECONDS ?? 30) * 1000;
const locales = (process.env.TAVREL_BENCH_LOCALES ?? "C.UTF-8 en_US.UTF-8 zh_CN.UTF-8").split(" ");
// Memory, idle CPU and the four-year document are measured under this one.
const mainLocale = locales.includes("zh_CN.UTF-8") ? "zh_CN.UTF-8" : locales[locales.length - 1];
const settleMs = 5000;
const asRoot = process.getuid?.() === 0;
const clockTicks = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const scratch = mkdtempSync(path.join(tmpdir(), "tavrel-bench-"));

// Each run chooses its locale itself; nothing from the caller's environment
// may pick fonts for one side only.
for (const name of ["LANGUAGE", "FC_LANG", "LC_CTYPE", "LC_MESSAGES"]) delete process.env[name];
const localeEnv = (locale) => ({ LANG: locale, LC_ALL: locale });

// ---- the launcher ------------------------------------------------------------------
let launchers = 0;
/** A script that writes "<epoch seconds> <pid>" to a file and execs PROGRAM. */
function launcher(program) {
  const n = ++launchers;
  const script = path.join(scratch, `launch-${n}.sh`);
  const stamp = path.join(scratch, `launch-${n}.stamp`);
  writeFileSync(
    script,
    `#!/bin/bash\nprintf '%s %s\\n' "$EPOCHREALTIME" "$$" > '${stamp}'\nexec '${program}' "$@"\n`,
  );
  chmodSync(script, 0o755);
  return {
    script,
    read() {
      const [seconds, pid] = readFileSync(stamp, "utf8").trim().split(" ");
      return { startedMs: Number(seconds.replace(",", ".")) * 1000, pid: Number(pid) };
    },
  };
}

async function waitForFile(file, timeoutMs = 15_000) {
  const deadline = Date.now() + timeoutMs;
  while (!existsSync(file)) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${file}`);
    await sleep(5);
  }
}

// ---- process trees -------------------------------------------------------------------
function processTable() {
  const table = [];
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      // utime and stime: fields 14 and 15 of the line, counted from the pid.
      const ticks = Number(fields[11]) + Number(fields[12]);
      table.push({ pid: Number(name), ppid: Number(fields[1]), ticks });
    } catch {
      // gone meanwhile
    }
  }
  return table;
}

/** ROOT and everything below it. */
function processTree(root) {
  const table = processTable();
  const out = table.filter((p) => p.pid === root);
  const queue = [root];
  while (queue.length) {
    const pid = queue.shift();
    for (const p of table) {
      if (p.ppid !== pid) continue;
      out.push(p);
      queue.push(p.pid);
    }
  }
  return out;
}

function memoryKiB(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1] ?? 0);
    return { rss: field("Rss"), pss: field("Pss") };
  } catch {
    return { rss: 0, pss: 0 };
  }
}

function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
  } catch {
    return "";
  }
}

function treeMemory(root) {
  let rss = 0;
  let pss = 0;
  const processes = processTree(root);
  for (const p of processes) {
    const m = memoryKiB(p.pid);
    rss += m.rss;
    pss += m.pss;
  }
  return { rssMiB: rss / 1024, pssMiB: pss / 1024, processes: processes.length };
}

/** The tree's CPU time over MS, in % of one core (a process started meanwhile counts whole). */
async function treeCpu(root, ms) {
  const before = new Map(processTree(root).map((p) => [p.pid, p.ticks]));
  const startedAt = Date.now();
  await sleep(ms);
  const after = processTree(root);
  const elapsed = Date.now() - startedAt;
  const ticks = after.reduce((sum, p) => sum + p.ticks - (before.get(p.pid) ?? 0), 0);
  return (ticks / clockTicks / (elapsed / 1000)) * 100;
}

// ---- the window's focus (no window manager: X's own input focus) ---------------------------
const xdotool = (...args) => execFileSync("xdotool", args, { encoding: "utf8" }).trim();
const rootInfo = () => execFileSync("xwininfo", ["-root"], { encoding: "utf8" });
const rootWindow = () => /Window id: (0x[0-9a-f]+)/.exec(rootInfo())[1];
const screenCorner = () => {
  const info = rootInfo();
  const size = (name) => Number(new RegExp(`${name}: (\\d+)`).exec(info)[1]);
  return [String(size("Width") - 1), String(size("Height") - 1)];
};

function programWindow(pid) {
  const ids = xdotool("search", "--onlyvisible", "--pid", String(pid)).split("\n").filter(Boolean);
  if (!ids.length) throw new Error(`no window of process ${pid}`);
  return ids[ids.length - 1];
}

/**
 * CPU with the window active, then inactive, each after a short settling; and whether the page
 * saw its window go inactive (chromium without a window manager keeps its window active), when
 * the page can be asked (EVALUATE; the host started directly cannot be).
 */
async function idleCpu(pid, evaluate) {
  const window = programWindow(pid);
  xdotool("windowfocus", "--sync", window);
  await sleep(2000);
  const active = await treeCpu(pid, idleMs);
  // With the focus on the root window X still gives it to the window under the pointer.
  xdotool("mousemove", "--sync", ...screenCorner());
  xdotool("windowfocus", rootWindow());
  await sleep(2000);
  const inactive = await treeCpu(pid, idleMs);
  const deactivated = evaluate ? await evaluate(() => !document.hasFocus()) : undefined;
  xdotool("windowfocus", "--sync", window);
  return { activeCpu: active, inactiveCpu: inactive, deactivated };
}

// ---- the page's side -----------------------------------------------------------------------
function paintTime() {
  const entry = performance.getEntriesByName("first-contentful-paint")[0];
  return entry ? performance.timeOrigin + entry.startTime : 0;
}

// Arms a listener on the now card's start button: from the click to the second animation
// frame after the focus overlay entered the document (its first frame is then on screen).
function armOverlayTiming() {
  const button = document.querySelector(".now-card .btn-primary");
  if (!button) return false;
  window.__benchOverlayMs = null;
  button.addEventListener(
    "click",
    () => {
      const clicked = performance.now();
      const shown = () => {
        if (!document.querySelector(".focus")) return false;
        requestAnimationFrame(() =>
          requestAnimationFrame(() => (window.__benchOverlayMs = performance.now() - clicked)),
        );
        return true;
      };
      if (shown()) return;
      const observer = new MutationObserver(() => shown() && observer.disconnect());
      observer.observe(document.body, { childList: true, subtree: true });
    },
    { capture: true, once: true },
  );
  return true;
}

// The four-year document's own focus block is on the page: the stored document was read.
const seededTitle = "专注一会儿";
const showsSeed = (title) => document.body.textContent.includes(title);

/**
 * What both sides measure once the page has painted at PAINT (epoch ms): the paint time, the
 * check that a seeded run shows its document, memory at 5 s and idle CPU, as asked.
 */
async function afterPaint(paint, launch, evaluate, { seed, memory, idle }) {
  const { startedMs, pid } = launch.read();
  const result = { paintMs: paint - startedMs };
  if (seed && evaluate && !(await evaluate(showsSeed, seededTitle)))
    throw new Error("the page did not show the stored document");
  if (memory) {
    await sleep(Math.max(0, startedMs + settleMs - Date.now()));
    Object.assign(result, treeMemory(pid));
    result.bwrap = processTree(pid).some((p) => commandName(p.pid) === "bwrap");
  }
  if (idle) Object.assign(result, await idleCpu(pid, evaluate));
  return result;
}

// ---- the host --------------------------------------------------------------------------
/** The epoch time the host prints for its page's first contentful paint. */
function reportedPaint(child, exited) {
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error("the host reported no first paint")), 30_000);
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = /^first-contentful-paint (\d+(?:\.\d+)?)$/m.exec(seen);
      if (!match) return;
      clearTimeout(timer);
      resolve(Number(match[1]));
    });
    exited.then(() => {
      clearTimeout(timer);
      reject(new Error("the host ended before its first paint"));
    });
  });
}

/** Ends ROOT and waits until every process of its tree is gone. */
async function endTree(root, exited) {
  const pids = processTree(root).map((p) => p.pid);
  process.kill(root, "SIGTERM");
  const deadline = Date.now() + 5000;
  await exited;
  while (pids.some((pid) => existsSync(`/proc/${pid}`)) && Date.now() < deadline) await sleep(20);
  for (const pid of pids) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {
      // gone
    }
  }
}

/** The host started directly, as a user starts it; its page reports its first paint. */
async function measureHost({ env = {}, seed = null, memory = false, idle = false }) {
  const launch = launcher(hostBinary);
  const dataDir = freshDataDir("tavrel-bench-host-");
  if (seed) cpSync(seed, dataDir, { recursive: true });
  const args = [
    `--data-dir=${dataDir}`,
    "--report-first-paint",
    // The launch check 8 s after start must never reach the real release host.
    "--launch-release-base=http://127.0.0.1:9/launch-stable/",
  ];
  const child = spawn(launch.script, args, {
    stdio: ["ignore", "pipe", "ignore"],
    env: { ...process.env, NO_AT_BRIDGE: "1", ...env },
  });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  try {
    const paint = await reportedPaint(child, exited);
    return await afterPaint(paint, launch, null, { seed, memory, idle });
  } finally {
    if (child.exitCode === null) await endTree(child.pid, exited);
  }
}

/** The host under WebKitWebDriver: the four-year check and the focus overlay's timing. */
async function measureHostDriven({
  env = {},
  seed = null,
  memory = false,
  idle = false,
  overlay = false,
}) {
  const launch = launcher(hostBinary);
  let dataDir;
  if (seed) {
    dataDir = freshDataDir("tavrel-bench-host-");
    cpSync(seed, dataDir, { recursive: true });
  }
  const host = await startHost({ binary: launch.script, env, dataDir });
  try {
    const paint = await host.waitFor(paintTime, { what: "the first contentful paint" });
    const evaluate = (script, ...args) => host.execute(script, ...args);
    const result = await afterPaint(paint, launch, evaluate, { seed, memory, idle });
    if (overlay) {
      if (!(await host.execute(armOverlayTiming))) throw new Error("no start button on the page");
      const found = await host.send("POST", "/element", {
        using: "css selector",
        value: ".now-card .btn-primary",
      });
      await host.send("POST", `/element/${Object.values(found)[0]}/click`, {});
      result.overlayMs = await host.waitFor(() => window.__benchOverlayMs, {
        what: "the focus overlay",
      });
    }
    return result;
  } finally {
    await host.close();
  }
}

/** A host data folder in which TEXT is the stored planner document. */
async function seedHost(text) {
  const dataDir = freshDataDir("tavrel-bench-host-seed-");
  const host = await startHost({ dataDir, env: localeEnv(mainLocale) });
  try {
    await host.waitForPage();
    await host.execute(async (document) => {
      const bridge = window.__TAVREL_HOST__;
      if (bridge?.storeWrite) return bridge.storeWrite("tavrel.data.v1", document);
      localStorage.setItem("tavrel.data.v1", document);
      // WebKit's network process writes local storage about half a second later.
      await new Promise((resolve) => setTimeout(resolve, 1500));
    }, text);
  } finally {
    await host.close();
  }
  return dataDir;
}

// ---- chromium in app mode ------------------------------------------------------------------
async function servePage() {
  const root = path.join(buildDir, "page");
  const types = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".css": "text/css",
  };
  const server = createServer(async (request, response) => {
    const urlPath = new URL(request.url, "http://127.0.0.1").pathname;
    const file = path.normalize(path.join(root, urlPath === "/" ? "index.html" : urlPath));
    if (!file.startsWith(root)) return response.writeHead(404).end();
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        "content-type": types[path.extname(file)] ?? "application/octet-stream",
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return server;
}

/** Starts chromium on PROFILE and hands its page to WORK; closes it after. */
async function withChromium(profile, env, work) {
  const launch = launcher("/usr/bin/chromium");
  const args = [
    `--user-data-dir=${profile}`,
    `--app=${pageUrl}`,
    "--window-size=1360,880",
    "--no-first-run",
    "--remote-debugging-port=0",
    "--password-store=basic",
    ...(asRoot ? ["--no-sandbox"] : []),
  ];
  const child = spawn(launch.script, args, { stdio: "ignore", env: { ...process.env, ...env } });
  const exited = new Promise((resolve) => child.once("exit", resolve));
  let browser;
  try {
    const portFile = path.join(profile, "DevToolsActivePort");
    await waitForFile(portFile);
    await sleep(20); // the file is written in two lines
    const port = readFileSync(portFile, "utf8").split("\n")[0].trim();
    browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
    const context = browser.contexts()[0];
    const page =
      context.pages().find((p) => p.url().startsWith(pageUrl)) ??
      (await context.waitForEvent("page", { predicate: (p) => p.url().startsWith(pageUrl) }));
    return await work(page, launch, { browser, exited });
  } finally {
    await browser?.close().catch(() => {});
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    await exited;
    clearTimeout(timer);
  }
}

async function measureChromium({ env = {}, seed = null, memory = false, idle = false }) {
  const profile = freshDataDir("tavrel-bench-chromium-");
  if (seed) cpSync(seed, profile, { recursive: true });
  return withChromium(profile, env, async (page, launch) => {
    await page.waitForFunction(
      () => performance.getEntriesByName("first-contentful-paint").length > 0,
    );
    const paint = await page.evaluate(paintTime);
    const evaluate = (script, arg) => page.evaluate(script, arg);
    return afterPaint(paint, launch, evaluate, { seed, memory, idle });
  });
}

/** A chromium profile in which TEXT is the stored planner document. */
async function seedChromium(text) {
  const profile = freshDataDir("tavrel-bench-chromium-seed-");
  await withChromium(profile, localeEnv(mainLocale), async (page, _launch, { browser, exited }) => {
    await page.waitForFunction(() => document.getElementById("root")?.childElementCount > 0);
    await page.evaluate((document) => localStorage.setItem("tavrel.data.v1", document), text);
    // A browser closed this way writes its local storage out before it ends.
    const session = await browser.newBrowserCDPSession();
    await session.send("Browser.close").catch(() => {});
    await exited;
  });
  // A copy must not find the last run's port or its single-instance lock.
  for (const name of ["DevToolsActivePort", "SingletonLock", "SingletonSocket", "SingletonCookie"])
    rmSync(path.join(profile, name), { force: true });
  return profile;
}

// ---- the data ------------------------------------------------------------------------------
/** Four school years, plus a focus block running now, so that the now card can start it. */
async function fourYearText() {
  const { module } = await runnerImport("./bench/four-years.ts", { configFile: false });
  const doc = module.fourYears();
  const now = Date.now();
  doc.items.push({
    id: "00000000-0000-4000-8000-ffffffffffff",
    title: "专注一会儿",
    note: "",
    start: now - 10 * 60_000,
    duration: 240,
    kind: "focus",
    done: false,
    subjectId: doc.subjects[0].id,
  });
  return JSON.stringify(doc);
}

function firstScript() {
  const root = path.join(buildDir, "page");
  const html = readFileSync(path.join(root, "index.html"), "utf8");
  const src = /<script[^>]*type="module"[^>]*src="\.?\/?([^"]+)"/.exec(html)?.[1];
  if (!src) return null;
  const bytes = readFileSync(path.join(root, src));
  const brotli = brotliCompressSync(bytes, {
    params: { [zlib.BROTLI_PARAM_QUALITY]: 11, [zlib.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  });
  return { name: src, plainKB: bytes.length / 1024, brotliKB: brotli.length / 1024 };
}

// ---- run -----------------------------------------------------------------------------------
const server = await servePage();
const pageUrl = `http://127.0.0.1:${server.address().port}/index.html`;
const text = await fourYearText();
const sides = {
  host: { measure: measureHost, seed: seedHost },
  chromium: { measure: measureChromium, seed: seedChromium },
};
const sandboxOff = asRoot && process.env.TAVREL_BENCH_SANDBOX_OFF === "1";

const loadBefore = loadavg();
const results = {}; // results[case][side] = list
const record = (name, side, value) => ((results[name] ??= {})[side] ??= []).push(value);
try {
  const seeds = {};
  for (const [side, { measure, seed }] of Object.entries(sides)) {
    seeds[side] = await seed(text);
    await measure({ env: localeEnv(mainLocale) }); // warm-up, not counted
  }
  for (let i = 0; i < runs; ++i) {
    for (const locale of locales) {
      const main = locale === mainLocale;
      for (const [side, { measure }] of Object.entries(sides)) {
        const options = { env: localeEnv(locale), memory: main, idle: main && i === 0 };
        record(`sample ${locale}`, side, await measure(options));
      }
      if (main && sandboxOff)
        record(
          `sample ${locale}`,
          "host, sandbox off",
          await measureHost({
            env: { ...localeEnv(locale), WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" },
          }),
        );
    }
    for (const [side, { measure }] of Object.entries(sides)) {
      const options = {
        env: localeEnv(mainLocale),
        seed: seeds[side],
        memory: true,
        idle: i === 0,
      };
      record("four years", side, await measure(options));
    }
    const driven = { env: localeEnv(mainLocale), seed: seeds.host, overlay: true };
    record("four years", "host under WebDriver", await measureHostDriven(driven));
  }
} finally {
  server.close();
}
const loadAfter = loadavg();

// ---- report --------------------------------------------------------------------------------
const pick = (list, key) => {
  const values = list.map((r) => r[key]).filter((v) => v !== undefined);
  return values.length ? median(values) : NaN;
};
const fmt = (value, digits = 0, width = 7) =>
  (Number.isNaN(value) ? "–" : value.toFixed(digits)).padStart(width);
const ratio = (a, b) => fmt(a / b, 2, 6);

console.log(
  `Tavrel start-up against chromium --app: medians of ${runs} runs, ${idleMs / 1000} s idle windows; ` +
    `load average ${loadBefore.map((l) => l.toFixed(1)).join(" ")} before, ${loadAfter
      .map((l) => l.toFixed(1))
      .join(" ")} after`,
);
console.log("\nfirst contentful paint from program start (ms)  target: host/chromium ≤ 0.75");
console.log(
  `${"case".padEnd(24)}${"host".padStart(7)}${"chromium".padStart(10)}  ratio   runs (host | chromium)`,
);
for (const [name, bySide] of Object.entries(results)) {
  const host = pick(bySide.host, "paintMs");
  const browser = pick(bySide.chromium, "paintMs");
  const all = (side) => (bySide[side] ?? []).map((r) => r.paintMs.toFixed(0)).join(" ");
  console.log(
    `${name.padEnd(24)}${fmt(host)}${fmt(browser, 0, 10)}  ${ratio(host, browser)}   ${all("host")} | ${all("chromium")}`,
  );
  for (const variant of ["host, sandbox off", "host under WebDriver"])
    if (bySide[variant])
      console.log(
        `${`  ${variant}`.padEnd(24)}${fmt(pick(bySide[variant], "paintMs"))}${"".padStart(18)}   ${all(variant)}`,
      );
}
const mainSample = results[`sample ${mainLocale}`];
const fourYears = results["four years"];
const hostSample = pick(mainSample.host, "paintMs");
const hostFour = pick(fourYears.host, "paintMs");
console.log(
  `four-year document against the sample, host: ${ratio(hostFour, hostSample)}  (target ≤ 1.15); ` +
    `chromium: ${ratio(pick(fourYears.chromium, "paintMs"), pick(mainSample.chromium, "paintMs"))}`,
);

console.log(
  `\nmemory of the process tree ${settleMs / 1000} s after start (MiB, ${mainLocale})  target: host/chromium ≤ 0.50`,
);
console.log(
  `${"case".padEnd(24)}${"RSS host".padStart(9)}${"chromium".padStart(10)}  ratio ${"PSS host".padStart(9)}${"chromium".padStart(10)}  ratio   processes`,
);
for (const [name, bySide] of [
  [`sample`, mainSample],
  ["four years", fourYears],
]) {
  const m = (side, key) => pick(bySide[side], key);
  console.log(
    `${name.padEnd(24)}${fmt(m("host", "rssMiB"), 0, 9)}${fmt(m("chromium", "rssMiB"), 0, 10)}  ${ratio(m("host", "rssMiB"), m("chromium", "rssMiB"))}` +
      `${fmt(m("host", "pssMiB"), 0, 9)}${fmt(m("chromium", "pssMiB"), 0, 10)}  ${ratio(m("host", "pssMiB"), m("chromium", "pssMiB"))}` +
      `   ${m("host", "processes")} | ${m("chromium", "processes")}`,
  );
}

console.log(
  `\nidle CPU of the process tree over ${idleMs / 1000} s on the Today page (% of one core)  target: inactive host ≤ 2, active host ≤ chromium`,
);
console.log(
  `${"case".padEnd(24)}${"active host".padStart(12)}${"chromium".padStart(10)}  ratio ${"inactive host".padStart(14)}${"chromium".padStart(10)}`,
);
for (const [name, bySide] of [
  [`sample`, mainSample],
  ["four years", fourYears],
]) {
  const c = (side, key) => pick(bySide[side], key);
  // A star: the page never saw its window go inactive, so the figure is an active one.
  const star = (side) => (bySide[side].some((r) => r.deactivated === false) ? "*" : " ");
  console.log(
    `${name.padEnd(24)}${fmt(c("host", "activeCpu"), 1, 12)}${fmt(c("chromium", "activeCpu"), 1, 10)}  ${ratio(c("host", "activeCpu"), c("chromium", "activeCpu"))}` +
      `${fmt(c("host", "inactiveCpu"), 1, 14)}${star("host")}${fmt(c("chromium", "inactiveCpu"), 1, 9)}${star("chromium")}`,
  );
}
if (
  Object.values(results).some((bySide) =>
    Object.values(bySide)
      .flat()
      .some((r) => r.deactivated === false),
  )
)
  console.log(
    "* the page kept its focus: without a window manager that program keeps its window active",
  );

const overlays = fourYears["host under WebDriver"].map((r) => r.overlayMs);
console.log(
  `\nfocus overlay, click to its first frame on the host (warm start, four-year document): ` +
    `${fmt(median(overlays), 0, 0)} ms (runs: ${overlays.map((v) => v.toFixed(0)).join(" ")})  target ≤ 100 ms`,
);
const script = firstScript();
if (script)
  console.log(
    `first script ${script.name}: ${script.plainKB.toFixed(0)} KB, ${script.brotliKB.toFixed(1)} KB Brotli  target ≤ 70 KB`,
  );
const hostBwrap = Object.values(results)
  .flatMap((bySide) => bySide.host)
  .some((r) => r.bwrap);
console.log(
  `\nsandboxes: host (started directly) — WebKit's web-process sandbox, bubblewrap ` +
    `(${hostBwrap ? "bwrap seen in its process tree" : "no bwrap seen in its process tree"})` +
    `${sandboxOff ? '; the row "host, sandbox off" without it' : ""}; chromium — ` +
    (asRoot
      ? "none: --no-sandbox, since as root it cannot run its own"
      : "its own sandbox (namespaces and seccomp)") +
    (asRoot ? `; running as root` : `; running as user ${process.getuid?.()}`),
);
console.log(
  "the host started directly cannot be asked whether its page saw the window go inactive.",
);
// Vite's module runner, which built the four-year document, keeps a handle open.
process.exit(0);
