// Start-up benchmark: the host (build/tavrel-test under WebKitWebDriver)
// against Debian's chromium in app mode on the same built page served on
// 127.0.0.1 with a fresh profile. For each: the time from starting the
// program to the page's first contentful paint (read from the page's paint
// timing, so polling adds nothing), and the resident memory of the program's
// whole process tree 5 s after start. Prints medians over a few runs.
import { mkdtempSync, readFileSync, readdirSync } from "node:fs";
import { readFile } from "node:fs/promises";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";
import { buildDir, startHost } from "../tests/e2e/lib/host-harness.mjs";

const runs = Number(process.env.TAVREL_BENCH_RUNS ?? 3);
const settleMs = 5000;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// ---- process trees -----------------------------------------------------------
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

function descendants(root) {
  const table = processTable();
  const out = [];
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

// ---- the host ------------------------------------------------------------------
async function measureHost() {
  const started = Date.now();
  const host = await startHost();
  try {
    const paint = await host.waitFor(
      () => {
        const entry = performance.getEntriesByName("first-contentful-paint")[0];
        return entry ? performance.timeOrigin + entry.startTime : 0;
      },
      { what: "the first contentful paint" },
    );
    await sleep(Math.max(0, started + settleMs - Date.now()));
    // The driver started the program: its children minus the driver itself.
    const driverPid = processTable().find(
      (p) => p.ppid === process.pid && p.comm.startsWith("WebKitWebDrive"),
    )?.pid;
    const tree = driverPid ? descendants(driverPid) : [];
    return { paintMs: paint - started, ...treeMemory(tree) };
  } finally {
    await host.close();
  }
}

// ---- chromium in app mode --------------------------------------------------------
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
  const profile = mkdtempSync(path.join(tmpdir(), "tavrel-bench-chromium-"));
  const before = new Set(descendants(process.pid).map((p) => p.pid));
  const started = Date.now();
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: false,
    viewport: null,
    args: [`--app=${url}`, "--window-size=1360,880"],
  });
  try {
    const page = context.pages()[0] ?? (await context.waitForEvent("page"));
    await page.waitForFunction(
      () => performance.getEntriesByName("first-contentful-paint").length > 0,
    );
    const paint = await page.evaluate(
      () =>
        performance.timeOrigin +
        performance.getEntriesByName("first-contentful-paint")[0].startTime,
    );
    await sleep(Math.max(0, started + settleMs - Date.now()));
    const tree = descendants(process.pid).filter((p) => !before.has(p.pid));
    return { paintMs: paint - started, ...treeMemory(tree) };
  } finally {
    await context.close();
  }
}

// ---- run -------------------------------------------------------------------------
const server = await servePage();
const url = `http://127.0.0.1:${server.address().port}/index.html`;
const results = { host: [], chromium: [] };
try {
  for (let i = 0; i < runs; ++i) {
    results.host.push(await measureHost());
    results.chromium.push(await measureChromium(url));
  }
} finally {
  server.close();
}

const summary = (list) => ({
  paintMs: median(list.map((r) => r.paintMs)),
  rssMiB: median(list.map((r) => r.rssMiB)),
  pssMiB: median(list.map((r) => r.pssMiB)),
  processes: median(list.map((r) => r.processes)),
});
const host = summary(results.host);
const browser = summary(results.chromium);
const row = (name, s) =>
  `${name.padEnd(22)} ${s.paintMs.toFixed(0).padStart(6)} ms   RSS ${s.rssMiB.toFixed(0).padStart(5)} MiB   PSS ${s.pssMiB
    .toFixed(0)
    .padStart(5)} MiB   ${s.processes} processes`;
console.log(
  `start-up to first contentful paint, memory ${settleMs / 1000} s after start (median of ${runs})`,
);
console.log(row("host (tavrel-test)", host));
console.log(row("chromium --app", browser));
console.log(
  `ratio host/chromium:   time ${(host.paintMs / browser.paintMs).toFixed(2)}   RSS ${(host.rssMiB / browser.rssMiB).toFixed(2)}   PSS ${(host.pssMiB / browser.pssMiB).toFixed(2)}`,
);
