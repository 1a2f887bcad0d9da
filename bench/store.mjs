// The commit of one change in the real host (build/tavrel-test under WebKitWebDriver), on
// planner documents of 1, 4 and 16 school years of eight plans a day, each with its focus
// sessions. The change is a new idea typed into the Ideas page's field and confirmed with
// Enter, as a user does. Two figures per run:
//   - action: from the Enter key event to the return of its handler (the idea is committed,
//     the document serialised and handed to the host, every view told), timed in the page;
//   - on disk: from the Enter key event to the moment the host renames the new document file
//     into place (after it was flushed), seen here through the folder's file events.
// Both are set beside their targets (4 ms and 50 ms) as ratios; the first change after start
// (not counted in the medians) is shown on its own: it must be on disk as soon as later ones. For comparison the page also
// times what a plain whole-document write would add: JSON.stringify of the whole document.
import { mkdirSync, statSync, watch, writeFileSync } from "node:fs";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { freshDataDir, startHost } from "../tests/e2e/lib/host-harness.mjs";
import { schoolYearsDocument } from "../tests/e2e/lib/planner.mjs";

const runs = Number(process.env.TAVREL_BENCH_RUNS ?? 9);
const targets = { action: 4, disk: 50 };
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const max = (values) => Math.max(...values);

async function measure(years) {
  const dataDir = freshDataDir("tavrel-bench-store-");
  const store = path.join(dataDir, "store");
  mkdirSync(store, { recursive: true });
  const text = JSON.stringify(schoolYearsDocument(years));
  writeFileSync(path.join(store, "tavrel.data.v1"), text);
  writeFileSync(path.join(store, ".moved"), "");

  let renamed = null;
  const watcher = watch(store, (event, file) => {
    if (event === "rename" && file === "tavrel.data.v1")
      renamed = performance.timeOrigin + performance.now();
  });
  const host = await startHost({ dataDir });
  const action = [];
  const disk = [];
  let stringify = [];
  let first = Infinity;
  try {
    await host.waitForPage(60_000);
    await host.execute(() =>
      [...document.querySelectorAll(".tabs button")].find((b) => b.textContent === "想法").click(),
    );
    await host.waitFor(() => document.querySelector(".capture textarea") !== null);
    await sleep(1000); // the start-up commit is on disk (and the page has its stored pieces)
    for (let run = 0; run < runs + 1; run++) {
      await host.execute((idea) => {
        const field = document.querySelector(".capture textarea");
        const set = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set;
        set.call(field, idea);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      }, `第 ${run} 个想法`);
      renamed = null;
      // The key event runs in a task of the page's own, as a real one does, not inside the
      // driver's script (whose answer would delay every task after it).
      await host.execute(() => {
        window.benchRun = null;
        setTimeout(() => {
          const field = document.querySelector(".capture textarea");
          const enter = new KeyboardEvent("keydown", {
            key: "Enter",
            bubbles: true,
            cancelable: true,
          });
          const t0 = performance.now();
          field.dispatchEvent(enter);
          const t1 = performance.now();
          window.benchRun = { start: performance.timeOrigin + t0, took: t1 - t0 };
        }, 20);
      });
      const { start, took } = await host.waitFor(() => window.benchRun, { intervalMs: 5 });
      const deadline = Date.now() + 10_000;
      while (renamed === null && Date.now() < deadline) await sleep(1);
      if (run === 0) first = renamed === null ? Infinity : renamed - start;
      if (run > 0) {
        // The first run warms the page's code paths up.
        action.push(took);
        disk.push(renamed === null ? Infinity : renamed - start);
      }
      await sleep(200);
    }
    stringify = await host.execute(() => {
      const doc = JSON.parse(window.__TAVREL_STORE__.keys["tavrel.data.v1"]);
      const times = [];
      for (let i = 0; i < 5; i++) {
        const t0 = performance.now();
        JSON.stringify(doc);
        times.push(performance.now() - t0);
      }
      return times;
    });
  } finally {
    await host.close();
    watcher.close();
  }
  const bytes = statSync(path.join(store, "tavrel.data.v1")).size;
  return { years, chars: text.length, bytes, action, disk, first, stringify };
}

const rows = [];
for (const years of [1, 4, 16]) rows.push(await measure(years));

const ms = (v) => (Number.isFinite(v) ? v.toFixed(1).padStart(6) : "   n/a");
const ratio = (v, target) => `${(v / target).toFixed(2)}×`;
console.log(`Commit of one change in the host's web view, ${runs} runs each (median, max):`);
console.log(
  "years  document       action returns (target 4 ms)   on disk (target 50 ms)     first on disk   whole-document JSON.stringify",
);
for (const r of rows) {
  const a = median(r.action);
  const d = median(r.disk);
  console.log(
    `${String(r.years).padStart(5)}  ${(r.bytes / 1e6).toFixed(1).padStart(5)} MB   ` +
      `${ms(a)} ms, max ${ms(max(r.action))}  ${ratio(a, targets.action).padStart(6)}   ` +
      `${ms(d)} ms, max ${ms(max(r.disk))}  ${ratio(d, targets.disk).padStart(6)}   ` +
      `${ms(r.first)} ms       ${ms(median(r.stringify))} ms`,
  );
}
