// Gist sync between two devices in a real browser: two pages with storage of their own sync
// through the GitHub stand-in on 127.0.0.1 and end up with the same planner.
//
// The page reads the API's base address at build time, so this test builds its own copy of
// the page pointed at the stand-in it has just started. The stand-in answers preflights with
// GitHub's published CORS allow-list, so a header outside it would stop every call.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { buildPageCopy, storedDocument } from "../lib/planner.mjs";
import { until } from "../lib/wait.mjs";
import { corsAllowHeaders, startGithubStandIn } from "../../stand-ins/github.mjs";

const token = "e2e-sync-token";
// Device B's clock runs a minute ahead of A's: both flow, and B's changes are the later ones.
const morning = Date.parse("2025-03-12T10:50:00+01:00");

let github;
let harness;

before(async () => {
  github = await startGithubStandIn();
  github.addAccount(token);
  harness = await startHarness({ dir: await buildPageCopy("page-sync-test", github.url) });
});
after(async () => {
  await harness?.close();
  await github?.close();
});

/** What the two devices must agree on: every record, by id, with its content. */
function content(doc) {
  const byId = (list) => [...list].sort((a, b) => (a.id < b.id ? -1 : 1));
  return {
    subjects: byId(doc.subjects).map((s) => ({ ...s, color: s.color.toUpperCase() })),
    items: byId(doc.items),
    sessions: byId(doc.sessions),
    quizzes: byId(doc.quizzes),
    ideas: byId(doc.ideas),
    terms: byId(doc.terms),
    slots: byId(doc.slots),
    settings: doc.settings,
  };
}

function liveIds(fileText, collection) {
  const entries = JSON.parse(fileText)[collection];
  return Object.keys(entries).filter((id) => !entries[id].deleted);
}

const waitFor = (condition, what, timeoutMs = 20_000) =>
  until(condition, { what, timeoutMs, intervalMs: 100 });

async function openDevice(storage, clockTime) {
  const view = await harness.openPage({ storage, clock: { time: clockTime } });
  await view.page.locator(".today .dial svg").waitFor();
  return view;
}

async function synced(view) {
  await waitFor(
    async () =>
      /^已同步 \d\d:\d\d$/.test((await view.page.locator(".sync-chip").textContent()) ?? ""),
    "the sync chip to read 已同步",
  );
}

const upNext = (page) => page.getByRole("region", { name: "接下来" });

async function addPlan(page, title) {
  await page.keyboard.press("Control+n");
  const sheet = page.getByRole("dialog");
  await sheet.waitFor();
  await page.keyboard.type(title);
  await sheet.getByPlaceholder("要做什么").press("Enter");
  await sheet.waitFor({ state: "detached" });
}

async function rename(page, from, to) {
  await page.locator(".row", { hasText: from }).first().click();
  const sheet = page.getByRole("dialog");
  const title = sheet.getByPlaceholder("要做什么");
  await title.fill(to);
  await title.press("Enter");
  await sheet.waitFor({ state: "detached" });
}

/** Saves each device's screenshot, checks it saw no errors, and closes it. */
async function finish(views, name) {
  for (const [i, view] of views.entries()) {
    await view.screenshot(`${name}-${"ab"[i]}`);
    assert.deepEqual(view.errors, []);
    await view.close();
  }
}

const itemTitle = (fileText, id) => JSON.parse(fileText).items[id]?.data?.title;

describe("gist sync", () => {
  test("two devices converge; a deletion on one disappears on the other; nothing is lost", async () => {
    const gistId = github.addGist(token, { files: { "README.md": "my notes" } });

    // Device A: its sample set goes into the gist by its first run. The token comes in the
    // older clear-text key and must leave local storage.
    const a = await openDevice({ "tavrel.sync.token": token, "tavrel.sync.gist": gistId }, morning);
    await synced(a);
    const first = await waitFor(() => github.fileText(gistId), "the sync file");
    const aStorage = await a.page.evaluate(() => ({ ...localStorage }));
    assert.equal(aStorage["tavrel.sync.token"], undefined);
    assert.ok(!JSON.stringify(aStorage).includes(token), "the token is not in local storage");
    assert.equal(aStorage["tavrel.sync.base"], first);
    const initial = await storedDocument(a.page);

    // Device B synced the same state before.
    const b = await openDevice(
      {
        "tavrel.sync.token": token,
        "tavrel.sync.gist": gistId,
        "tavrel.sync.base": first,
        "tavrel.data.v1": JSON.stringify(initial),
      },
      morning + 60_000,
    );
    await synced(b);

    // A: a new plan, and one deleted through the editor and its question.
    await addPlan(a.page, "背单词");
    await a.page.locator(".row", { hasText: "做两道错题" }).click();
    await a.page.getByRole("dialog").getByRole("button", { name: "删除" }).click();
    await a.page.getByRole("alertdialog").getByRole("button", { name: "删除" }).click();
    await a.page.getByRole("dialog").waitFor({ state: "detached" });
    const deleted = initial.items.find((i) => i.title === "做两道错题");

    // 3 s after the last change A uploads both.
    const titles = (text) => Object.values(JSON.parse(text).items).map((e) => e.data?.title);
    await waitFor(() => titles(github.fileText(gistId)).includes("背单词"), "A's upload");
    assert.equal(JSON.parse(github.fileText(gistId)).items[deleted.id].deleted, true);

    // B picks them up when its window gains focus; its Today page shows them.
    await b.page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await upNext(b.page).locator(".row", { hasText: "背单词" }).waitFor();
    await upNext(b.page).locator(".row", { hasText: "做两道错题" }).waitFor({ state: "detached" });

    // B: ticks one off and plans one more; A gets both.
    await b.page.getByRole("button", { name: "标记完成：准备下周课表", exact: true }).click();
    await addPlan(b.page, "B 的安排");
    await waitFor(() => titles(github.fileText(gistId)).includes("B 的安排"), "B's upload");
    await a.page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await upNext(a.page).locator(".row", { hasText: "B 的安排" }).waitFor();
    await synced(a);
    await synced(b);

    const docA = await storedDocument(a.page);
    const docB = await storedDocument(b.page);
    assert.deepEqual(content(docA), content(docB));

    // Everything either device had is there, except the one deleted record.
    const expectedTitles = [
      ...initial.items.filter((i) => i.id !== deleted.id).map((i) => i.title),
      "背单词",
      "B 的安排",
    ].sort();
    assert.deepEqual(docA.items.map((i) => i.title).sort(), expectedTitles);
    assert.equal(docA.items.find((i) => i.title === "准备下周课表").done, true);
    for (const collection of ["subjects", "sessions", "quizzes", "ideas"]) {
      assert.deepEqual(
        docA[collection].map((r) => r.id).sort(),
        initial[collection].map((r) => r.id).sort(),
        collection,
      );
    }
    assert.deepEqual(
      liveIds(github.fileText(gistId), "items").sort(),
      docA.items.map((i) => i.id).sort(),
    );
    assert.equal(github.fileText(gistId, "README.md"), "my notes");
    const allowed = new Set(corsAllowHeaders.toLowerCase().split(", "));
    for (const call of github.requests()) {
      const sent = Object.keys(call.headers).filter((name) =>
        ["authorization", "content-type", "x-github-api-version"].includes(name),
      );
      assert.deepEqual(
        sent.filter((name) => !allowed.has(name)),
        [],
        `${call.method} ${call.path}`,
      );
    }

    await finish([a, b], "sync-device");
  });

  test("clocks an hour apart: the edit made later in real time wins on both devices", async () => {
    const gistId = github.addGist(token, { files: { "README.md": "notes" } });
    // A's clock runs an hour ahead of B's. In a browser GitHub's Date header is not readable
    // (its CORS answer does not expose it), so only the stamps' order keeps A from winning.
    const a = await openDevice(
      { "tavrel.sync.token": token, "tavrel.sync.gist": gistId },
      morning + 3_600_000,
    );
    await synced(a);
    const first = await waitFor(() => github.fileText(gistId), "the sync file");
    const initial = await storedDocument(a.page);
    const record = initial.items.find((i) => i.title === "准备下周课表");
    const b = await openDevice(
      {
        "tavrel.sync.token": token,
        "tavrel.sync.gist": gistId,
        "tavrel.sync.base": first,
        "tavrel.data.v1": JSON.stringify(initial),
      },
      morning,
    );
    await synced(b);

    // One device renames the record, uploads, and the other picks it up on focus.
    const handOver = async (from, to, title, renamed) => {
      await rename(from.page, title, renamed);
      await waitFor(() => itemTitle(github.fileText(gistId), record.id) === renamed, renamed);
      await to.page.evaluate(() => window.dispatchEvent(new Event("focus")));
      await to.page.locator(".row", { hasText: renamed }).first().waitFor();
    };
    await handOver(a, b, "准备下周课表", "A 改的课表");
    // B edits the same record after it has seen A's edit; on B's clock that is an hour earlier.
    await handOver(b, a, "A 改的课表", "B 后来改的课表");
    await synced(a);
    await synced(b);

    for (const view of [a, b]) {
      const doc = await storedDocument(view.page);
      assert.equal(doc.items.find((i) => i.id === record.id).title, "B 后来改的课表");
    }
    assert.equal(itemTitle(github.fileText(gistId), record.id), "B 后来改的课表");
    await finish([a, b], "sync-clocks-device");
  });
});
