// The page's stored keys in the real program: they live in files of the data folder, a change
// is on disk soon after the action (even when every process is killed), a large document
// saves and reloads, a failed write is reported and retried, the keys of an old local storage
// move over once, and a second start only raises the first window.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  existsSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { emptyPlannerDocument, schoolYearsDocument } from "../lib/planner.mjs";
import { freshDataDir, hostBinary, runProgram, startHost } from "../lib/host-harness.mjs";
import { HostPlanner } from "../lib/page-models.mjs";
import { sleep, until } from "../lib/wait.mjs";

const dataKey = "tavrel.data.v1";
const storeDir = (dataDir) => path.join(dataDir, "store");
const storedText = (dataDir, key) => {
  try {
    return readFileSync(path.join(storeDir(dataDir), key), "utf8");
  } catch {
    return null;
  }
};
const storedIdeas = (dataDir) =>
  (JSON.parse(storedText(dataDir, dataKey) ?? "null")?.ideas ?? []).map((idea) => idea.text);

/** A data folder whose store already holds the document (and has no local storage to move). */
function seededDataDir(doc) {
  const dataDir = freshDataDir();
  mkdirSync(storeDir(dataDir), { recursive: true });
  writeFileSync(path.join(storeDir(dataDir), dataKey), JSON.stringify(doc));
  writeFileSync(path.join(storeDir(dataDir), ".moved"), "");
  return dataDir;
}

const openIdeas = (host) => new HostPlanner(host).goToIdeas();

/** Types an idea with real key events; resolves once Enter has been handled by the page. */
async function addIdea(host, text) {
  const found = await host.send("POST", "/element", {
    using: "css selector",
    value: ".capture textarea",
  });
  const id = Object.values(found)[0];
  await host.send("POST", `/element/${id}/value`, { text: `${text}\uE007` });
}

const ideaShown = (host, text) => host.execute((t) => document.body.textContent.includes(t), text);

test("a change is on disk 100 ms after the action, even when every process is killed", async (t) => {
  const trials = 5;
  let kept = 0;
  for (let trial = 0; trial < trials; trial++) {
    const dataDir = seededDataDir(emptyPlannerDocument());
    const host = await startHost({ dataDir });
    try {
      await openIdeas(host);
      const text = `断电也不丢 ${trial}`;
      await addIdea(host, text);
      await sleep(100); // the promise under test: on disk within 100 ms
      assert.ok(host.killProgram() > 0);
      if (storedIdeas(dataDir).includes(text)) kept++;
    } finally {
      await host.close();
    }
  }
  t.diagnostic(`kept ${kept} of ${trials}`);
  assert.equal(kept, trials);
});

test("the first change on a sixteen-year document is on disk 100 ms after it, even when killed", async (t) => {
  // 46,720 plans and their sessions, some 13 MB: the first change after start must not send
  // the whole document.
  const text = JSON.stringify(schoolYearsDocument(16));
  const trials = 3;
  let kept = 0;
  for (let trial = 0; trial < trials; trial++) {
    const dataDir = freshDataDir();
    mkdirSync(storeDir(dataDir), { recursive: true });
    writeFileSync(path.join(storeDir(dataDir), dataKey), text);
    writeFileSync(path.join(storeDir(dataDir), ".moved"), "");
    const host = await startHost({ dataDir });
    try {
      await openIdeas(host);
      const idea = `十六年里的第一个修改 ${trial}`;
      await addIdea(host, idea);
      await sleep(100);
      assert.ok(host.killProgram() > 0);
      if (storedIdeas(dataDir).includes(idea)) kept++;
    } finally {
      await host.close();
    }
  }
  t.diagnostic(`kept ${kept} of ${trials}`);
  assert.equal(kept, trials);
});

test("the keys live in the data folder and a reload or restart reads them back", async () => {
  // Sixteen school years of eight plans a day: more text than a web view's local storage holds.
  const day = 86_400_000;
  const start = Date.UTC(2020, 8, 1);
  const items = [];
  for (let d = 0; d < 16 * 365; d++) {
    for (let n = 0; n < 8; n++) {
      items.push({
        id: `item-${d}-${n}`,
        title: `第 ${d} 天的第 ${n + 1} 件事：复习高等数学与线性代数的习题`,
        note: "带上笔记本和错题本，先做完再对答案，把不会的题目记下来问老师",
        start: start + d * day + (8 + n) * 3_600_000,
        duration: 45,
        kind: "focus",
        done: d % 3 === 0,
        subjectId: null,
      });
    }
  }
  const dataDir = seededDataDir(emptyPlannerDocument({ items }));
  const size = statSync(path.join(storeDir(dataDir), dataKey)).size;
  assert.ok(size > 10_000_000, `the document has ${size} bytes`);

  let host = await startHost({ dataDir });
  try {
    await openIdeas(host);
    await addIdea(host, "十年的计划也存得下");
    await until(() => storedIdeas(dataDir).includes("十年的计划也存得下"), {
      timeoutMs: 10_000,
      what: "the idea to reach the disk",
    });
    assert.equal(JSON.parse(storedText(dataDir, dataKey)).items.length, items.length);
    // The page's own local storage holds none of it.
    assert.equal(await host.execute(() => localStorage.getItem("tavrel.data.v1")), null);

    await host.execute(() => {
      window.beforeReload = true;
      location.reload();
    });
    await host.waitFor(() => !window.beforeReload && document.querySelector(".tabs") !== null, {
      what: "the reloaded page",
    });
    await openIdeas(host);
    assert.ok(await ideaShown(host, "十年的计划也存得下"), "a reload reads the new idea back");
  } finally {
    await host.close();
  }
  host = await startHost({ dataDir });
  try {
    await openIdeas(host);
    assert.ok(await ideaShown(host, "十年的计划也存得下"), "a restart reads the new idea back");
  } finally {
    await host.close();
  }
});

/** Makes the folder read-only for this process (a read-only bind mount when running as root). */
function makeReadOnly(folder) {
  if (process.getuid?.() !== 0) {
    chmodSync(folder, 0o555);
    return () => chmodSync(folder, 0o755);
  }
  try {
    execFileSync("mount", ["--bind", folder, folder]);
    execFileSync("mount", ["-o", "remount,bind,ro", folder]);
  } catch (error) {
    try {
      execFileSync("umount", [folder]);
    } catch {
      // was never mounted
    }
    return error;
  }
  return () => execFileSync("umount", [folder]);
}

/**
 * Starts the program on an empty planner, makes its store folder read-only and adds `idea`, whose
 * write then fails. `body` gets the host, the data folder and `makeWritable`, which gives the
 * folder back. Skips where the folder cannot be made read-only.
 */
async function withFailingWrite(t, idea, body) {
  const dataDir = seededDataDir(emptyPlannerDocument());
  const host = await startHost({ dataDir });
  let writable = null;
  try {
    await openIdeas(host);
    writable = makeReadOnly(storeDir(dataDir));
    if (typeof writable !== "function") {
      t.skip(`cannot make the folder read-only here: ${writable.message}`);
      writable = null;
      return;
    }
    await addIdea(host, idea);
    await host.waitFor(() => document.querySelector(".storage-notice.is-error") !== null, {
      what: "the notice of the failed write",
    });
    const restore = writable;
    await body({
      host,
      dataDir,
      makeWritable: () => {
        writable = null;
        restore();
      },
    });
  } finally {
    if (writable) writable();
    await host.close();
  }
}

test("a write that fails is reported, kept in the window and retried", (t) =>
  withFailingWrite(t, "只读时写下的想法", async ({ host, dataDir, makeWritable }) => {
    const notice = await host.execute(
      () => document.querySelector(".storage-notice.is-error")?.textContent,
    );
    assert.match(notice, /^最近的修改还没有保存：没有权限写入数据文件夹。/);
    assert.ok(await ideaShown(host, "只读时写下的想法"));
    assert.ok(!storedIdeas(dataDir).includes("只读时写下的想法"));
    await host.screenshot("store-write-failed");

    makeWritable();
    await host.waitFor(() => document.querySelector(".storage-notice.is-error") === null, {
      what: "the notice to clear",
    });
    assert.ok(storedIdeas(dataDir).includes("只读时写下的想法"));
  }));

/** The X id of a mapped window titled "Tavrel" that stands for another (a message window). */
function messageWindow() {
  let ids = [];
  try {
    ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tavrel$"], {
      encoding: "utf8",
    })
      .split("\n")
      .filter(Boolean);
  } catch {
    return null; // none
  }
  for (const id of ids) {
    const transient = execFileSync("xprop", ["-id", id, "WM_TRANSIENT_FOR"], { encoding: "utf8" });
    if (/window id #/.test(transient)) return id;
  }
  return null;
}

test("closing while a write fails asks first, and staying keeps the change", (t) =>
  withFailingWrite(t, "关窗前还没存好的想法", async ({ host, dataDir, makeWritable }) => {
    // The window is closed as a student closes it; the answer comes once the message is gone.
    const closing = host.send("DELETE", "/window").catch(() => null);
    const dialog = await until(messageWindow, { timeoutMs: 10_000, what: "the message window" });
    assert.ok(!storedIdeas(dataDir).includes("关窗前还没存好的想法"));

    // The student stays; the change lands once the folder can be written again.
    execFileSync("xdotool", ["windowfocus", "--sync", dialog, "key", "Escape"]);
    await until(() => messageWindow() === null, { what: "the message window to go" });
    void closing;
    makeWritable();
    await until(() => storedIdeas(dataDir).includes("关窗前还没存好的想法"), {
      timeoutMs: 10_000,
      what: "the change to land after the student stayed",
    });
    // The window is still there (WebDriver counts it closed once asked to close it).
    const shown = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tavrel$"], {
      encoding: "utf8",
    });
    assert.equal(shown.trim().split("\n").length, 1);
  }));

/** Names, sizes and times of every file under the folder. */
function listing(folder) {
  const out = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else {
        const s = statSync(full);
        out.push(`${path.relative(folder, full)} ${s.size} ${s.mtimeMs}`);
      }
    }
  };
  walk(folder);
  return out.sort();
}

test("a second start raises the first window and writes nothing", async () => {
  const dataDir = seededDataDir(emptyPlannerDocument());
  const host = await startHost({ dataDir });
  try {
    await host.waitForPage();
    // A seeded folder gets no write at start; the pause keeps a late one of the
    // first start's from passing for the second start's.
    await sleep(500);
    const before = listing(storeDir(dataDir));
    const topBefore = readdirSync(dataDir).sort();

    const second = await runProgram(hostBinary, { args: [`--data-dir=${dataDir}`] });
    assert.equal(second.code, 0, second.stderr);
    assert.match(second.stderr, /already running; its window was brought to the front/);

    // Without a session bus to ask, the data folder's lock says the same.
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" };
    const third = await runProgram(hostBinary, { args: [`--data-dir=${dataDir}`], env });
    assert.equal(third.code, 0, third.stderr);
    assert.match(third.stderr, /already running on /);

    assert.deepEqual(listing(storeDir(dataDir)), before);
    assert.deepEqual(readdirSync(dataDir).sort(), topBefore);
    assert.equal(await host.url(), "tavrel://localhost/index.html");
  } finally {
    await host.close();
  }
});

test("the keys of an old local storage move over once", async () => {
  const dataDir = freshDataDir();
  const oldDoc = emptyPlannerDocument({
    ideas: [{ id: "old", text: "旧版本里记下的想法", createdAt: Date.now() - 60_000 }],
  });
  let host = await startHost({ dataDir });
  try {
    await host.waitForPage();
    // What an older version left in the web view's local storage.
    await host.execute((doc) => {
      localStorage.setItem("tavrel.data.v1", doc);
      localStorage.setItem("tavrel.focusMode", "launch");
    }, JSON.stringify(oldDoc));
  } finally {
    await host.close();
  }
  rmSync(storeDir(dataDir), { recursive: true, force: true });

  host = await startHost({ dataDir });
  try {
    await openIdeas(host);
    assert.ok(await ideaShown(host, "旧版本里记下的想法"));
    await host.waitFor(() => localStorage.getItem("tavrel.data.v1") === null, {
      what: "local storage to be emptied",
    });
    assert.ok(existsSync(path.join(storeDir(dataDir), ".moved")));
    assert.deepEqual(storedIdeas(dataDir), ["旧版本里记下的想法"]);
    assert.equal(storedText(dataDir, "tavrel.focusMode"), "launch");
    assert.equal(await host.execute(() => localStorage.length), 0);
    // Something an old copy might leave behind after the move.
    await host.execute(() => localStorage.setItem("tavrel.focusMode", "flight"));
  } finally {
    await host.close();
  }

  host = await startHost({ dataDir });
  try {
    await host.waitForPage();
    await host.waitFor(() => localStorage.getItem("tavrel.focusMode") === null, {
      what: "the leftover to be removed",
    });
    assert.equal(storedText(dataDir, "tavrel.focusMode"), "launch");
  } finally {
    await host.close();
  }
});
