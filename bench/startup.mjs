// Start-up benchmark: the host (build/tavrel-test under WebKitWebDriver)
// against Debian's chromium in app mode on the same built page served on
// 127.0.0.1 with a fresh profile, both on the same display.
//
// Both programs are started through the same tiny launcher, which notes the
// time and its process id and then execs the program, so "start" is the
// program's own exec on both sides (not the driver's or Playwright's set-up).
// For each: the time from that start to the page's first contentful paint,
// read from the page's paint timing (so polling adds nothing), and the memory
// of the program's whole process tree 5 s after its start; PSS is the fair
// sum, since the processes share most of their pages. One warm-up run of each
// is left out, so both sides meet a warm file cache; every run gets a fresh
// data folder or profile. Chromium gets only the switches a user would need
// (a fresh profile, the window size, a debugging port to read the timing);
// as root it cannot run its sandbox, so the host is then also measured with
// WebKit's sandbox off, for comparison only.
import { spawn } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  writeFileSync,
} from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { buildDir, freshDataDir, hostBinary, startHost } from "../tests/e2e/lib/host-harness.mjs";

const runs = Number(process.env.TAVREL_BENCH_RUNS ?? 3);
const settleMs = 5000;
const asRoot = process.getuid?.() === 0;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const scratch = mkdtempSync(path.join(tmpdir(), "tavrel-bench-"));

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
      const comm = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      table.push({ pid: Number(name), ppid: Number(fields[1]), comm });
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

function treeMemory(processes) {
  let rss = 0;
  let pss = 0;
  for (const p of processes) {
    const m = memoryKiB(p.pid);
    rss += m.rss;
    pss += m.pss;
  }
  return { rssMiB: rss / 1024, pssMiB: pss / 1024, processes: processes.length };
}

async function settleAndMeasure(startedMs, pid) {
  await sleep(Math.max(0, startedMs + settleMs - Date.now()));
  return treeMemory(processTree(pid));
}

// ---- the host --------------------------------------------------------------------------
async function measureHost(env = {}) {
  const launch = launcher(hostBinary);
  const host = await startHost({ binary: launch.script, env });
  try {
    const paint = await host.waitFor(
      () => {
        const entry = performance.getEntriesByName("first-contentful-paint")[0];
        return entry ? performance.timeOrigin + entry.startTime : 0;
      },
      { what: "the first contentful paint" },
    );
    const { startedMs, pid } = launch.read();
    return { paintMs: paint - startedMs, ...(await settleAndMeasure(startedMs, pid)) };
  } finally {
    await host.close();
  }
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

async function measureChromium(url) {
  const profile = freshDataDir("tavrel-bench-chromium-");
  const launch = launcher("/usr/bin/chromium");
  const args = [
    `--user-data-dir=${profile}`,
    `--app=${url}`,
    "--window-size=1360,880",
    "--no-first-run",
    "--remote-debugging-port=0",
    "--password-store=basic",
    ...(asRoot ? ["--no-sandbox"] : []),
  ];
  const child = spawn(launch.script, args, { stdio: "ignore" });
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
      context.pages().find((p) => p.url().startsWith(url)) ??
      (await context.waitForEvent("page", { predicate: (p) => p.url().startsWith(url) }));
    await page.waitForFunction(
      () => performance.getEntriesByName("first-contentful-paint").length > 0,
    );
    const paint = await page.evaluate(
      () =>
        performance.timeOrigin +
        performance.getEntriesByName("first-contentful-paint")[0].startTime,
    );
    const { startedMs, pid } = launch.read();
    return { paintMs: paint - startedMs, ...(await settleAndMeasure(startedMs, pid)) };
  } finally {
    await browser?.close().catch(() => {});
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), 3000);
    await exited;
    clearTimeout(timer);
  }
}

// ---- run -----------------------------------------------------------------------------------
const server = await servePage();
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const sides = [
  { name: "host (tavrel-test)", measure: () => measureHost() },
  { name: "chromium --app", measure: () => measureChromium(url) },
];
if (asRoot)
  sides.push({
    name: "host, sandbox off",
    measure: () => measureHost({ WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS: "1" }),
  });
const results = new Map(sides.map((side) => [side.name, []]));
const loadBefore = loadavg();
try {
  for (const side of sides) await side.measure(); // warm-up, not counted
  for (let i = 0; i < runs; ++i)
    for (const side of sides) results.get(side.name).push(await side.measure());
} finally {
  server.close();
}
const loadAfter = loadavg();

const summary = (list) => ({
  paintMs: median(list.map((r) => r.paintMs)),
  rssMiB: median(list.map((r) => r.rssMiB)),
  pssMiB: median(list.map((r) => r.pssMiB)),
  processes: median(list.map((r) => r.processes)),
  paints: list.map((r) => r.paintMs.toFixed(0)).join(" "),
});
const row = (name, s) =>
  `${name.padEnd(22)} ${s.paintMs.toFixed(0).padStart(6)} ms   RSS ${s.rssMiB.toFixed(0).padStart(5)} MiB   PSS ${s.pssMiB
    .toFixed(0)
    .padStart(5)} MiB   ${s.processes} processes   (runs: ${s.paints} ms)`;
console.log(
  `program start to first contentful paint, memory ${settleMs / 1000} s after start (median of ${runs}; ` +
    `load average ${loadBefore[0].toFixed(1)} before, ${loadAfter[0].toFixed(1)} after)`,
);
const summaries = new Map([...results].map(([name, list]) => [name, summary(list)]));
for (const [name, s] of summaries) console.log(row(name, s));
const host = summaries.get("host (tavrel-test)");
const browser = summaries.get("chromium --app");
console.log(
  `ratio host/chromium:   time ${(host.paintMs / browser.paintMs).toFixed(2)}   RSS ${(host.rssMiB / browser.rssMiB).toFixed(2)}   PSS ${(host.pssMiB / browser.pssMiB).toFixed(2)}` +
    "   (target: time ≤ 0.50, memory < 0.50)",
);
if (asRoot) console.log("chromium runs with --no-sandbox here (root); the host keeps its sandbox.");
