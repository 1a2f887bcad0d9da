// @vitest-environment-options {"storageQuota": 40000000}
// The sync engine against the GitHub stand-in, over real HTTP on 127.0.0.1. Each test starts
// a fresh page: new planner store, new engine, new in-memory protected storage. Local storage
// holds 40 million code units here, so that files at the 10 MB limit fit beside the planner.
import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import {
  rateLimitAnswer,
  startGithubStandIn,
  type GithubStandIn,
} from "../../tests/stand-ins/github.mjs";
import { emptyData, type Idea, type PlannerData } from "../planner";
import { buildSyncDoc, parseSyncDoc, serializeSyncDoc } from "./doc";
import {
  fileTooLargeText,
  fileTooLargeToWriteText,
  rateLimitedText,
  syncFileLimitBytes,
  syncFileName,
  syncGistDescription,
  tokenRejectedText,
  unreadableFileText,
} from "./github";

let github: GithubStandIn;
let tokens = 0;

beforeAll(async () => {
  github = await startGithubStandIn();
  vi.stubEnv("VITE_TAVREL_GITHUB_API", github.url);
});
afterAll(async () => {
  vi.unstubAllEnvs();
  await github.close();
});
afterEach(() => {
  vi.useRealTimers();
  vi.doUnmock("../shell/secrets");
});

const keys = {
  data: "tavrel.data.v1",
  gist: "tavrel.sync.gist",
  base: "tavrel.sync.base",
  last: "tavrel.sync.last",
  legacy: "tavrel.sync.token",
};

/** A token of an account of its own, so tests never see each other's gists. */
function newToken(): string {
  const token = `test-token-${++tokens}`;
  github.addAccount(token);
  return token;
}

function idea(id: string, text = id, createdAt = 1000): Idea {
  return { id, text, createdAt };
}

function planner(ideas: Idea[]): PlannerData {
  return { ...emptyData(), ideas };
}

function fileOf(data: PlannerData, stamp: number): string {
  return serializeSyncDoc(buildSyncDoc(data, null, stamp));
}

interface PageOptions {
  data?: PlannerData;
  token?: string;
  gistId?: string;
  base?: string;
  last?: string;
  stored?: Record<string, string>;
}

/** Loads the page's modules anew on the given storage. */
async function openPage(options: PageOptions = {}) {
  localStorage.clear();
  localStorage.setItem(keys.data, JSON.stringify(options.data ?? planner([])));
  if (options.gistId) localStorage.setItem(keys.gist, options.gistId);
  if (options.base) localStorage.setItem(keys.base, options.base);
  if (options.last) localStorage.setItem(keys.last, options.last);
  for (const [k, v] of Object.entries(options.stored ?? {})) localStorage.setItem(k, v);
  vi.resetModules();
  const secrets = await import("../shell/secrets");
  if (options.token) await secrets.setSecret(secrets.secretNames.githubToken, options.token);
  const store = await import("../planner");
  store.startPlanner();
  const engine = await import("./engine");
  engine.startSync();
  const status = await import("./status");
  await (await import("./token")).tokenReady();
  return {
    ...engine,
    ...store,
    getSyncStatus: status.getSyncStatus,
    storedToken: () => secrets.getSecret(secrets.secretNames.githubToken),
  };
}

/** A device and a gist that agreed on `data` at `stamp`. */
async function syncedPage(data: PlannerData, stamp = Date.now() - 60_000) {
  const token = newToken();
  const text = fileOf(data, stamp);
  const gistId = github.addGist(token, { files: { [syncFileName]: text } });
  const page = await openPage({ data, token, gistId, base: text, last: "12345" });
  return { page, token, gistId, text };
}

function storedGist(): string {
  return localStorage.getItem(keys.gist) ?? "";
}

function gistRequests(gistId: string, method?: string) {
  return github.requests({ method, path: `/gists/${gistId}` });
}

/** Runs fn while local storage refuses to store key, as a full one does. */
async function whileRefusing(refused: string, fn: () => Promise<void>): Promise<void> {
  const setItem = Storage.prototype.setItem;
  const full = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (
    this: Storage,
    key: string,
    value: string,
  ) {
    if (key === refused) throw new DOMException("full", "QuotaExceededError");
    setItem.call(this, key, value);
  });
  try {
    await fn();
  } finally {
    full.mockRestore();
  }
}

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 500 && !condition(); i++) await new Promise((r) => setImmediate(r));
  expect(condition()).toBe(true);
}

describe("a run", () => {
  test("puts remote changes in place, uploads local ones, and stores base and last", async () => {
    const { page, gistId, text } = await syncedPage(planner([idea("a"), idea("b")]));
    // Remote: "b" deleted, "r" added. Local: "l" added.
    const remote = parseSyncDoc(text);
    remote.ideas.set("b", { updatedAt: Date.now(), deleted: true });
    remote.ideas.set("r", {
      updatedAt: Date.now(),
      deleted: false,
      data: { text: "r", createdAt: 1 },
    });
    github.setFile(gistId, syncFileName, serializeSyncDoc(remote));
    page.replaceData(planner([idea("l"), idea("a"), idea("b")]));

    await page.syncNow();

    expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
    // Ideas newest first, ties by id.
    expect(page.getData().ideas.map((i) => i.id)).toEqual(["a", "l", "r"]);
    const uploaded = github.fileText(gistId)!;
    expect(localStorage.getItem(keys.base)).toBe(uploaded);
    expect(Number(localStorage.getItem(keys.last))).toBe(page.getSyncStatus().lastSync);
    const ideas = parseSyncDoc(uploaded).ideas;
    expect(ideas.get("b")?.deleted).toBe(true);
    expect(ideas.get("l")?.deleted).toBe(false);
  });

  test("outside the host, sends only headers GitHub's CORS answer allows", async () => {
    const { page, token, gistId } = await syncedPage(planner([idea("a")]));
    page.plannerActions.addIdea("新的");
    await page.syncNow();
    const [read] = gistRequests(gistId, "GET");
    expect(read.headers).toMatchObject({
      authorization: `Bearer ${token}`,
      accept: "application/vnd.github+json",
    });
    // GitHub's docs ("Using CORS and JSONP to make cross-origin requests") answer a preflight
    // with "Access-Control-Allow-Headers: Authorization, Content-Type, If-Match, ...,
    // X-Requested-With"; Accept needs no permission. Without the version header GitHub
    // answers as 2022-11-28 ("API Versions").
    expect(read.headers["x-github-api-version"]).toBeUndefined();
    expect(read.headers["content-type"]).toBeUndefined();
    const [write] = gistRequests(gistId, "PATCH");
    expect(write.headers["content-type"]).toBe("application/json");
    expect(Object.keys(JSON.parse(write.body))).toEqual(["files"]);
  });

  test("a gist without the file gets this device's document, without a merge", async () => {
    const token = newToken();
    const gistId = github.addGist(token, { files: { "other.txt": "x" } });
    const data = planner([idea("a")]);
    const page = await openPage({ data, token, gistId });
    const before = page.getData();
    await page.syncNow();
    expect(page.getData()).toBe(before);
    expect(parseSyncDoc(github.fileText(gistId)!).ideas.has("a")).toBe(true);
    expect(localStorage.getItem(keys.base)).toBe(github.fileText(gistId));
  });

  // A planner of a few years: over a megabyte as a sync file.
  const years = planner(
    Array.from({ length: 3000 }, (_, i) => idea(`idea-${i}`, `${"复习".repeat(150)} ${i}`)),
  );
  test.each([
    [
      "marked truncated",
      planner([idea("a"), idea("b")]),
      (text: string) => ({ content: text, truncated: true }),
    ],
    // "The Gist API provides up to one megabyte of content for each file in the gist" (REST
    // docs, "Gists"): the stand-in cuts a bigger file itself.
    ["over 1 MB", years, (text: string) => ({ content: text })],
  ])(
    "a file %s is read whole from the raw origin, without the token",
    async (_name, data, file) => {
      const { page, gistId, text } = await syncedPage(data);
      github.setFile(gistId, syncFileName, file(text));
      await page.syncNow();
      expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
      expect(page.getData().ideas).toHaveLength(data.ideas.length);
      const [read] = gistRequests(gistId, "GET");
      const [raw] = github.requests({ origin: "raw", path: new RegExp(`/${gistId}/raw/`) });
      expect(raw.headers.authorization).toBeUndefined();
      expect(raw.headers["x-github-api-version"]).toBeUndefined();
      expect(raw.time).toBeGreaterThanOrEqual(read.time);
      expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
    },
  );

  test("does nothing without a token or a gist id", async () => {
    const page = await openPage({ gistId: "abc" });
    const seen = github.log.length;
    await page.syncNow();
    expect(github.log.length).toBe(seen);
    expect(page.getSyncStatus().phase).toBe("off");
  });

  test("two requests during one pass make exactly one more pass", async () => {
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    const held = github.hold({ method: "GET", path: `/gists/${gistId}` });
    const run = page.syncNow();
    await held.reached;
    await page.syncNow();
    await page.syncNow();
    held.release();
    await run;
    expect(gistRequests(gistId, "GET")).toHaveLength(2);
    expect(page.getSyncStatus().phase).toBe("idle");
  });

  test.each([
    [
      "a run that takes remote records and uploads local ones",
      async () => {
        const { page, gistId } = await syncedPage(planner([idea("a")]));
        github.setFile(gistId, syncFileName, fileOf(planner([idea("a"), idea("r")]), Date.now()));
        page.replaceData(planner([idea("l"), idea("a")]));
        return { page, act: () => page.syncNow() };
      },
    ],
    [
      "a connect that creates the gist",
      async () => {
        const page = await openPage({ data: planner([idea("a")]) });
        const token = newToken();
        return { page, act: () => page.connectSync(token) };
      },
    ],
    [
      "an answered first-sync question",
      async () => {
        const token = newToken();
        const gistId = github.addGist(token, {
          files: { [syncFileName]: fileOf(planner([idea("r")]), Date.now() - 60_000) },
        });
        const page = await openPage({ data: planner([idea("l")]), token, gistId });
        await page.syncNow();
        expect(page.getSyncStatus().phase).toBe("needsChoice");
        return { page, act: () => page.resolveFirstSync(false) };
      },
    ],
  ])("%s stores the merge base once", async (_name, setUp) => {
    const { page, act } = await setUp();
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    try {
      await act();
      expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
      expect(setItem.mock.calls.filter(([name]) => name === keys.base)).toHaveLength(1);
    } finally {
      setItem.mockRestore();
    }
    expect(localStorage.getItem(keys.base)).toBe(github.fileText(storedGist()));
  });
});

describe("failures", () => {
  test.each([
    ["a deleted gist", { status: 404 }, "GitHub 返回错误 404"],
    ["a revoked token", { status: 401 }, tokenRejectedText],
    ["no gist scope", { status: 403 }, tokenRejectedText],
    ["a server error", { status: 500 }, "GitHub 返回错误 500"],
    ["a body that is not JSON", { raw: "<html>oops" }, /JSON/],
    ["a connection reset", { reset: true }, /^网络问题：/],
  ] as const)("%s fails the run and keeps base and last", async (_name, answer, text) => {
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    page.plannerActions.addIdea("本地");
    const base = localStorage.getItem(keys.base);
    const local = page.getData();
    github.failNext({ method: "GET", path: `/gists/${gistId}` }, answer);
    await page.syncNow();
    const status = page.getSyncStatus();
    expect(status.phase).toBe("failed");
    if (typeof text === "string") expect(status.error).toBe(text);
    else expect(status.error).toMatch(text);
    expect(localStorage.getItem(keys.base)).toBe(base);
    expect(localStorage.getItem(keys.last)).toBe("12345");
    expect(page.getData()).toEqual(local);
    // Failed stops nothing: the next run goes through.
    await page.syncNow();
    expect(page.getSyncStatus().phase).toBe("idle");
  });

  test.each([
    ["not JSON", "{oops"],
    [
      "unreadable: no content and no raw address",
      { content: "", nullContent: true, noRawUrl: true },
    ],
    ["cut short without a raw address", { content: "{}", truncated: true, noRawUrl: true }],
  ])(
    "a file that is %s fails with the unreadable text and is not overwritten",
    async (_name, file) => {
      const { page, gistId } = await syncedPage(planner([idea("a")]));
      github.setFile(gistId, syncFileName, file);
      await page.syncNow();
      expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: unreadableFileText });
      expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
    },
  );

  test("a gist answer without files fails the run and writes nothing", async () => {
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    github.failNext({ method: "GET", path: `/gists/${gistId}` }, { body: { id: gistId } });
    await page.syncNow();
    expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: "GitHub 的回答无法识别" });
    expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
  });

  test.each([
    ["an answer that gives no size", "x", 11_000_000],
    // Under the limit in characters, over it in UTF-8 bytes.
    ["a text of 3.4 million Chinese characters", "复", 3_400_000],
  ])("a file over 10 MB is refused before it is parsed: %s", async (_name, char, count) => {
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    const content = `{"schema":1,"pad":"${char.repeat(count)}"}`;
    github.failNext(
      { method: "GET", path: `/gists/${gistId}` },
      { body: { id: gistId, files: { [syncFileName]: { content, truncated: false } } } },
    );
    const before = page.getData();
    await page.syncNow();
    expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: fileTooLargeText });
    expect(page.getData()).toBe(before);
    expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
  });

  test.each([
    ["exactly 10 MB is read", 0, null],
    ["one byte more is refused before it is parsed", 1, fileTooLargeText],
  ])("a gist file of %s", async (_name, extra, error) => {
    const stamp = Date.now() - 60_000;
    const { page, gistId } = await syncedPage(planner([idea("a")]), stamp);
    // A file that another device wrote: one idea padded to the size wanted.
    const padded = (size: number) => {
      const text = (n: number) => fileOf(planner([idea("a"), idea("big", "x".repeat(n))]), stamp);
      const n = size - new TextEncoder().encode(text(0)).length;
      const out = text(n);
      expect(new TextEncoder().encode(out).length).toBe(size);
      return out;
    };
    github.setFile(gistId, syncFileName, padded(syncFileLimitBytes + extra));
    const before = page.getData();
    await page.syncNow();
    if (error) {
      expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error });
      expect(page.getData()).toBe(before);
    } else {
      expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
      expect(
        page
          .getData()
          .ideas.map((i) => i.id)
          .sort(),
      ).toEqual(["a", "big"]);
    }
    expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
  });

  test.each([
    ["exactly 10 MB is uploaded", 0, null],
    ["one byte more fails before uploading, and nothing changes", 1, fileTooLargeToWriteText],
  ])("a sync file that would be %s", async (_name, extra, error) => {
    const token = newToken();
    const base = fileOf(planner([idea("a")]), Date.now() - 60_000);
    const gistId = github.addGist(token, { files: { [syncFileName]: base } });
    // A long idea written here: the file grows by one byte per character of it.
    const data = (n: number) => planner([idea("a"), idea("mine", "x".repeat(n))]);
    const size = (n: number) =>
      new TextEncoder().encode(
        serializeSyncDoc(buildSyncDoc(data(n), parseSyncDoc(base), Date.now())),
      ).length;
    const n = syncFileLimitBytes + extra - size(0);
    expect(size(n)).toBe(syncFileLimitBytes + extra);
    const page = await openPage({ data: data(n), token, gistId, base, last: "12345" });
    await page.syncNow();
    if (error) {
      expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error });
      expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
      expect(github.gist(gistId)?.files.get(syncFileName)?.content).toBe(base);
      expect(localStorage.getItem(keys.base)).toBe(base);
      expect(localStorage.getItem(keys.last)).toBe("12345");
    } else {
      expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
      expect(gistRequests(gistId, "PATCH")).toHaveLength(1);
      const written = github.gist(gistId)?.files.get(syncFileName)?.content ?? "";
      expect(new TextEncoder().encode(written).length).toBe(syncFileLimitBytes);
      expect(localStorage.getItem(keys.base)).toBe(written);
    }
    expect(page.getData().ideas.find((i) => i.id === "mine")?.text).toHaveLength(n);
  });

  test.each([
    ["an error status", { status: 500, raw: "oops" }],
    ["a reset connection", { reset: true }],
  ] as const)(
    "%s at the raw address fails the run as unreadable instead of being read as the file",
    async (_name, answer) => {
      const { page, gistId, text } = await syncedPage(planner([idea("a")]));
      github.setFile(gistId, syncFileName, { content: text, truncated: true });
      github.failNext({ path: new RegExp(`/${gistId}/raw/`) }, answer);
      await page.syncNow();
      expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: unreadableFileText });
      expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
    },
  );

  test("a raw address that is no http or https address is not fetched", async () => {
    const { page, gistId, text } = await syncedPage(planner([idea("a")]));
    github.setFile(gistId, syncFileName, {
      content: text,
      truncated: true,
      rawUrl: `file:///etc/${syncFileName}`,
    });
    await page.syncNow();
    expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: unreadableFileText });
  });

  test("a gist id from storage names one gist only", async () => {
    const token = newToken();
    const page = await openPage({ token, gistId: "../../gists?x=" });
    await page.syncNow();
    expect(github.log.at(-1)?.path).toBe("/gists/..%2F..%2Fgists%3Fx%3D");
    expect(page.getSyncStatus().error).toBe("GitHub 返回错误 404");
  });

  test("received records that local storage refuses leave base, last and the gist as they were", async () => {
    const { page, gistId, text } = await syncedPage(planner([idea("a")]));
    const remote = parseSyncDoc(text);
    remote.ideas.set("r", {
      updatedAt: Date.now(),
      deleted: false,
      data: { text: "r", createdAt: 1 },
    });
    const remoteText = serializeSyncDoc(remote);
    github.setFile(gistId, syncFileName, remoteText);
    await whileRefusing(keys.data, () => page.syncNow());
    expect(page.getSyncStatus()).toMatchObject({
      phase: "failed",
      error: page.localSaveFailedText,
    });
    // A base with "r" would make a reload, whose stored planner lacks it, delete it everywhere.
    expect(localStorage.getItem(keys.base)).toBe(text);
    expect(localStorage.getItem(keys.last)).toBe("12345");
    expect(github.fileText(gistId)).toBe(remoteText);

    // Once storage takes the document again, the next run brings "r" in for good.
    await page.syncNow();
    expect(page.getSyncStatus().phase).toBe("idle");
    expect(JSON.parse(localStorage.getItem(keys.data)!).ideas.map((i: Idea) => i.id)).toContain(
      "r",
    );
  });

  test("a failed upload keeps the received records' stamps: the merge is the base at once", async () => {
    const remoteStamp = Date.now() - 30_000;
    const { page, gistId, text } = await syncedPage(planner([idea("a")]), remoteStamp - 30_000);
    const remote = parseSyncDoc(text);
    remote.ideas.set("r", {
      updatedAt: remoteStamp,
      deleted: false,
      data: { text: "r", createdAt: 1 },
    });
    github.setFile(gistId, syncFileName, serializeSyncDoc(remote));
    page.plannerActions.addIdea("本地");
    github.failNext({ method: "PATCH", path: `/gists/${gistId}` }, { status: 500 });

    await page.syncNow();
    expect(page.getSyncStatus().error).toBe("GitHub 返回错误 500");
    expect(page.getData().ideas.some((i) => i.id === "r")).toBe(true);
    expect(parseSyncDoc(localStorage.getItem(keys.base)!).ideas.get("r")?.updatedAt).toBe(
      remoteStamp,
    );
    expect(localStorage.getItem(keys.last)).toBe("12345");

    await page.syncNow();
    expect(page.getSyncStatus().phase).toBe("idle");
    // Received, not changed here: it keeps the remote stamp instead of taking this device's.
    expect(parseSyncDoc(github.fileText(gistId)!).ideas.get("r")?.updatedAt).toBe(remoteStamp);
  });
});

describe("rate limits", () => {
  const minute = 60_000;
  // Answers shaped as GitHub's "Rate limits for the REST API" docs describe them: "If you exceed
  // your primary rate limit, you will receive a 403 or 429 response, and the
  // x-ratelimit-remaining header will be 0 ... until after the time specified by the
  // x-ratelimit-reset header"; for a secondary limit "If the retry-after response header is
  // present, you should not retry your request until after that many seconds has elapsed".
  const cases = [
    ["a primary limit (403)", (now: number) => rateLimitAnswer({ resetAt: now + 20 * minute }), 20],
    [
      "a primary limit (429)",
      (now: number) => rateLimitAnswer({ status: 429, resetAt: now + 5 * minute }),
      5,
    ],
    ["a secondary limit", () => rateLimitAnswer({ retryAfter: 120 }), 2],
    ["a 429 without headers", () => ({ status: 429, body: { message: "Too Many Requests" } }), 1],
  ] as const;

  test.each(cases)(
    "%s fails the run with the wait, and automatic runs wait that long",
    async (name, answer, waitMinutes) => {
      const { page, gistId } = await syncedPage(planner([idea("a")]));
      const base = localStorage.getItem(keys.base);
      const now = Date.now();
      github.failNext({ method: "GET", path: `/gists/${gistId}` }, answer(now));
      await page.syncNow();
      const { error } = page.getSyncStatus();
      const until = now + waitMinutes * minute;
      if (name === "a 429 without headers") {
        // No time said: automatic runs wait a minute, as the docs ask for secondary limits.
        expect(error).toBe(rateLimitedText(null));
      } else {
        expect([rateLimitedText(until), rateLimitedText(until + 1000)]).toContain(error);
        expect(error).toMatch(/^GitHub 请求太频繁，要求等到 \d\d:\d\d 再同步$/);
      }
      expect(await page.storedToken()).not.toBeNull();
      expect(localStorage.getItem(keys.base)).toBe(base);

      // Automatic runs call nothing until the time has come; the user's own run goes.
      const reads = () => gistRequests(gistId, "GET").length;
      await page.syncNow();
      expect(reads()).toBe(1);
      vi.useFakeTimers({ toFake: ["Date"], now: until - 2000 });
      await page.syncNow();
      expect(reads()).toBe(1);
      vi.setSystemTime(until + 2000);
      await page.syncNow();
      expect(reads()).toBe(2);
      expect(page.getSyncStatus().phase).toBe("idle");
      github.failNext({ method: "GET", path: `/gists/${gistId}` }, answer(Date.now()));
      await page.syncNow();
      await page.syncNow({ byUser: true });
      expect(reads()).toBe(4);
      expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
      // Once a run went through, automatic runs need not wait any longer.
      await page.syncNow();
      expect(reads()).toBe(5);
    },
  );

  test("a 403 with requests left and no retry-after is a refused token, not a limit", async () => {
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    github.failNext(
      { method: "GET", path: `/gists/${gistId}` },
      {
        status: 403,
        headers: { "x-ratelimit-remaining": "4999" },
        body: { message: "Resource not accessible by personal access token" },
      },
    );
    await page.syncNow();
    expect(page.getSyncStatus().error).toBe(tokenRejectedText);
  });

  test("a connect that meets a limit keeps the token and carries on once the limit is over", async () => {
    const token = newToken();
    const page = await openPage({ data: planner([idea("a")]) });
    const resetAt = Date.now() + 10 * minute;
    github.failNext({ method: "GET", path: "/gists" }, rateLimitAnswer({ resetAt }));
    await page.connectSync(token);
    expect(page.getSyncStatus()).toMatchObject({
      phase: "failed",
      error: rateLimitedText(resetAt),
    });
    expect(await page.storedToken()).toBe(token);
    expect(page.isSyncConnected()).toBe(false);

    await page.syncNow();
    expect(github.gistIds(token)).toHaveLength(0);
    vi.useFakeTimers({ toFake: ["Date"], now: resetAt + 1000 });
    await page.syncNow();
    const [gistId] = github.gistIds(token);
    expect(localStorage.getItem(keys.gist)).toBe(gistId);
    expect(page.isSyncConnected()).toBe(true);
    expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
  });
});

describe("a token without the gist scope", () => {
  // GitHub answers such a token with 404, as for a resource it may not see ("Troubleshooting the
  // REST API": "404 Not Found ... if you don't have the necessary permissions").
  test.each([
    ["listing", "GET"],
    ["creating", "POST"],
  ])(
    "%s during a connect reads as the token's permission, and no token stays",
    async (_n, method) => {
      const token = newToken();
      const page = await openPage();
      if (method === "GET") github.setGistScope(token, false);
      else
        github.failNext(
          { method: "POST", path: "/gists" },
          { status: 404, body: { message: "Not Found" } },
        );
      await page.connectSync(token);
      expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: tokenRejectedText });
      expect(await page.storedToken()).toBeNull();
      expect(localStorage.getItem(keys.gist)).toBeNull();
    },
  );

  test("a 404 on writing a gist that can still be read is the token's permission", async () => {
    const { page, token, gistId } = await syncedPage(planner([idea("a")]));
    github.setGistScope(token, false);
    page.plannerActions.addIdea("本地");
    await page.syncNow();
    expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: tokenRejectedText });
    expect(gistRequests(gistId).map((r) => r.method)).toEqual(["GET", "PATCH", "GET"]);
    expect(await page.storedToken()).toBe(token);
  });

  test("a 404 on writing a gist that is gone stays the deleted gist's 404", async () => {
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    page.plannerActions.addIdea("本地");
    const held = github.hold({ method: "PATCH", path: `/gists/${gistId}` });
    const run = page.syncNow();
    await held.reached;
    github.deleteGist(gistId);
    held.release();
    await run;
    expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: "GitHub 返回错误 404" });
  });
});

describe("first sync", () => {
  const remoteData = planner([idea("shared", "云端版本"), idea("remoteOnly")]);

  async function firstSyncPage(remote: PlannerData = remoteData) {
    const token = newToken();
    const gistId = github.addGist(token, {
      files: { [syncFileName]: fileOf(remote, Date.now() - 60_000) },
    });
    const local = planner([idea("shared", "本机版本"), idea("localOnly")]);
    const page = await openPage({ data: local, token, gistId });
    await page.syncNow();
    return { page, gistId, local };
  }

  test("a gist with content and no base asks, writing and applying nothing", async () => {
    const { page, gistId, local } = await firstSyncPage();
    expect(page.getSyncStatus().phase).toBe("needsChoice");
    expect(page.getData()).toEqual(local);
    expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
    expect(localStorage.getItem(keys.base)).toBeNull();
    expect(localStorage.getItem(keys.last)).toBeNull();
    // No run starts while the question stands.
    await page.syncNow();
    expect(gistRequests(gistId, "GET")).toHaveLength(1);
  });

  test("a gist of only sessions, slots and settings is merged without a question", async () => {
    const remote = {
      ...emptyData(),
      sessions: [{ id: "s", title: "t", start: 1, end: 2, subjectId: null, itemId: null }],
    };
    const { page } = await firstSyncPage(remote);
    expect(page.getSyncStatus().phase).toBe("idle");
    expect(page.getData().sessions.map((s) => s.id)).toEqual(["s"]);
    expect(page.getData().ideas.map((i) => i.id)).toEqual(["localOnly", "shared"]);
  });

  test("用云端替换本机 puts exactly the gist's records in place and writes nothing", async () => {
    const { page, gistId } = await firstSyncPage();
    await page.resolveFirstSync(true);
    expect(page.getSyncStatus().phase).toBe("idle");
    expect(page.getData().ideas).toEqual([idea("remoteOnly"), idea("shared", "云端版本")]);
    expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
    expect(localStorage.getItem(keys.base)).toBe(github.fileText(gistId));
  });

  test("合并两边 keeps both sides, this device winning where both have a record", async () => {
    const { page, gistId } = await firstSyncPage();
    await page.resolveFirstSync(false);
    expect(page.getSyncStatus().phase).toBe("idle");
    expect(page.getData().ideas).toEqual([
      idea("localOnly"),
      idea("remoteOnly"),
      idea("shared", "本机版本"),
    ]);
    expect(gistRequests(gistId, "PATCH")).toHaveLength(1);
    expect(localStorage.getItem(keys.base)).toBe(github.fileText(gistId));
  });

  test("the answer holds the running guard: a trigger meanwhile waits and becomes one pass after", async () => {
    const { page, gistId } = await firstSyncPage();
    const held = github.hold({ method: "PATCH", path: `/gists/${gistId}` });
    const answer = page.resolveFirstSync(false);
    await held.reached;
    await page.syncNow();
    expect(gistRequests(gistId, "GET")).toHaveLength(1);
    held.release();
    await answer;
    expect(gistRequests(gistId, "GET")).toHaveLength(2);
    expect(page.getSyncStatus().phase).toBe("idle");
  });
});

describe("connect and disconnect", () => {
  test("with no sync gist, creates one with the exact body and runs nothing", async () => {
    const token = newToken();
    const page = await openPage({ data: planner([idea("a")]) });
    await page.connectSync(`  ${token}\n`);

    const requests = github.log.filter((r) => r.headers.authorization === `Bearer ${token}`);
    expect(requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      "GET /gists?per_page=100&page=1",
      "POST /gists",
    ]);
    const [gistId] = github.gistIds(token);
    const text = github.fileText(gistId)!;
    expect(requests[1].body).toBe(
      JSON.stringify({
        description: syncGistDescription,
        public: false,
        files: { [syncFileName]: { content: text } },
      }),
    );
    expect(page.getSyncStatus()).toMatchObject({ phase: "idle", error: null });
    expect(page.isSyncConnected()).toBe(true);
    expect(localStorage.getItem(keys.gist)).toBe(gistId);
    expect(localStorage.getItem(keys.base)).toBe(text);
    expect(await page.storedToken()).toBe(token);
    expect(JSON.stringify({ ...localStorage })).not.toContain(token);
  });

  test("searches five pages of 100 and no further", async () => {
    const token = newToken();
    github.addGist(token, { files: { [syncFileName]: "{}" } });
    for (let i = 0; i < 500; i++) github.addGist(token, { files: { "note.md": "x" } });
    const page = await openPage();
    await page.connectSync(token);
    const searches = github.log.filter(
      (r) => r.headers.authorization === `Bearer ${token}` && r.method === "GET",
    );
    expect(searches.map((r) => r.path)).toEqual(
      [1, 2, 3, 4, 5].map((n) => `/gists?per_page=100&page=${n}`),
    );
    expect(github.gistIds(token)).toHaveLength(502);
    expect(page.getSyncStatus().phase).toBe("idle");
  });

  test("finds the gist on a later page, drops the old base and asks the first-sync question", async () => {
    const token = newToken();
    const gistId = github.addGist(token, {
      files: { [syncFileName]: fileOf(planner([idea("r")]), 5) },
    });
    for (let i = 0; i < 150; i++) github.addGist(token, { files: { "note.md": "x" } });
    const page = await openPage({ base: "stale base", stored: { [keys.last]: "99" } });
    await page.connectSync(token);
    expect(localStorage.getItem(keys.gist)).toBe(gistId);
    expect(localStorage.getItem(keys.base)).toBeNull();
    expect(page.getSyncStatus().phase).toBe("needsChoice");
  });

  test("a token of spaces does nothing", async () => {
    const page = await openPage();
    const seen = github.log.length;
    await page.connectSync("   ");
    expect(github.log.length).toBe(seen);
    expect(page.getSyncStatus().phase).toBe("off");
  });

  test.each([
    ["the search is refused", "GET", 401, tokenRejectedText],
    ["the create fails", "POST", 500, "GitHub 返回错误 500"],
  ])("when %s, no token and no gist id stay behind", async (_name, method, status, text) => {
    const token = newToken();
    const page = await openPage();
    github.failNext({ method, path: "/gists" }, { status });
    await page.connectSync(token);
    expect(page.getSyncStatus()).toMatchObject({ phase: "failed", error: text });
    expect(await page.storedToken()).toBeNull();
    expect(localStorage.getItem(keys.gist)).toBeNull();
    expect(page.isSyncConnected()).toBe(false);
  });

  test("disconnect forgets the connection and keeps the planner and the last sync", async () => {
    const { page } = await syncedPage(planner([idea("a")]));
    const data = page.getData();
    await page.syncNow();
    const lastSync = page.getSyncStatus().lastSync;
    await page.disconnectSync();
    expect(page.getSyncStatus()).toEqual({ phase: "off", error: null, lastSync, futureStamps: 0 });
    expect(page.getData()).toBe(data);
    expect(await page.storedToken()).toBeNull();
    expect(localStorage.getItem(keys.gist)).toBeNull();
    expect(localStorage.getItem(keys.base)).toBeNull();
    expect(localStorage.getItem(keys.last)).toBe(String(lastSync));
  });

  test("a run under way when sync is disconnected stores, applies and shows nothing", async () => {
    const { page, gistId, text } = await syncedPage(planner([idea("a")]));
    const remote = parseSyncDoc(text);
    remote.ideas.set("r", {
      updatedAt: Date.now(),
      deleted: false,
      data: { text: "r", createdAt: 1 },
    });
    github.setFile(gistId, syncFileName, serializeSyncDoc(remote));
    const data = page.getData();
    const held = github.hold({ method: "GET", path: `/gists/${gistId}` });
    const run = page.syncNow();
    await held.reached;
    await page.disconnectSync();
    held.release();
    await run;
    expect(page.getSyncStatus().phase).toBe("off");
    expect(page.getData()).toBe(data);
    expect(localStorage.getItem(keys.base)).toBeNull();
    expect(localStorage.getItem(keys.last)).toBe("12345");
    expect(gistRequests(gistId, "PATCH")).toHaveLength(0);
  });

  test("reconnecting to another account: the old run neither stores nor asks with old data", async () => {
    // The old account's gist has content and this device has no base: its run would ask.
    const oldToken = newToken();
    const oldGist = github.addGist(oldToken, {
      files: { [syncFileName]: fileOf(planner([idea("old")]), 5) },
    });
    const page = await openPage({ token: oldToken, gistId: oldGist });
    const held = github.hold({ method: "GET", path: `/gists/${oldGist}` });
    const oldRun = page.syncNow();
    await held.reached;

    const newAccount = newToken();
    const connect = page.connectSync(newAccount);
    // The connect holds the guard: a trigger now starts no run of its own.
    await page.syncNow();
    held.release();
    await Promise.all([oldRun, connect]);

    const [newGist] = github.gistIds(newAccount);
    expect(localStorage.getItem(keys.gist)).toBe(newGist);
    expect(page.getSyncStatus().phase).toBe("idle");
    expect(localStorage.getItem(keys.base)).toBe(github.fileText(newGist));
    expect(parseSyncDoc(github.fileText(newGist)!).ideas.has("old")).toBe(false);
    // The old run read the file and stopped: one GET of the old gist, none after.
    expect(gistRequests(oldGist)).toHaveLength(1);
    await page.resolveFirstSync(true);
    expect(page.getData().ideas.some((i) => i.id === "old")).toBe(false);
  });
});

describe("the token and the status at start", () => {
  test("a clear-text token is moved into protected storage and then removed", async () => {
    const token = newToken();
    const page = await openPage({ gistId: "g", stored: { [keys.legacy]: token } });
    expect(await page.storedToken()).toBe(token);
    expect(localStorage.getItem(keys.legacy)).toBeNull();
    expect(page.isSyncConnected()).toBe(true);
  });

  test("the clear-text token leaves local storage even when protected storage refuses it", async () => {
    vi.doMock("../shell/secrets", () => ({
      secretNames: { githubToken: "github-token" },
      getSecret: () => Promise.resolve(null),
      setSecret: () => Promise.reject(new Error("locked")),
      deleteSecret: () => Promise.resolve(),
    }));
    const page = await openPage({ gistId: "g", stored: { [keys.legacy]: "t" } });
    expect(localStorage.getItem(keys.legacy)).toBeNull();
    // Held for this page; the user connects again after the next start.
    expect(page.isSyncConnected()).toBe(true);
  });

  test("disconnecting while a clear-text token is still being moved leaves no token behind", async () => {
    const kept = new Map<string, string>();
    let finishMove = () => {};
    vi.doMock("../shell/secrets", () => ({
      secretNames: { githubToken: "github-token" },
      getSecret: (name: string) => Promise.resolve(kept.get(name) ?? null),
      setSecret: (name: string, value: string) =>
        new Promise<void>((resolve) => {
          finishMove = () => {
            kept.set(name, value);
            resolve();
          };
        }),
      deleteSecret: (name: string) => {
        kept.delete(name);
        return Promise.resolve();
      },
    }));
    localStorage.clear();
    localStorage.setItem(keys.gist, "g");
    localStorage.setItem(keys.legacy, "t");
    vi.resetModules();
    const engine = await import("./engine");
    engine.startSync();
    const disconnected = engine.disconnectSync();
    finishMove();
    await disconnected;
    expect(kept.size).toBe(0);
    expect(localStorage.getItem(keys.legacy)).toBeNull();
    expect(engine.isSyncConnected()).toBe(false);
  });

  test.each([
    [
      { token: "t", gistId: "g", last: "1700000000000" },
      { phase: "idle", lastSync: 1700000000000 },
    ],
    [
      { gistId: "g", last: "0" },
      { phase: "off", lastSync: null },
    ],
    [
      { token: "t", last: "soon" },
      { phase: "off", lastSync: null },
    ],
  ])("storage %j starts as %j", async (options, expected) => {
    const page = await openPage(options);
    await Promise.resolve();
    expect(page.getSyncStatus()).toEqual({ ...expected, error: null, futureStamps: 0 });
  });
});

describe("startAutoSync", () => {
  test("runs at once, 3 s after the last change, on focus and every 120 s; the stopper ends all", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    const { page, gistId } = await syncedPage(planner([idea("a")]));
    const reads = () => gistRequests(gistId, "GET").length;
    const idle = () => page.getSyncStatus().phase === "idle";

    const stop = page.startAutoSync();
    await until(() => reads() === 1 && idle());

    // Three changes 1 s apart: one run, 3 s after the third.
    page.plannerActions.addIdea("一");
    vi.advanceTimersByTime(1000);
    page.plannerActions.addIdea("二");
    vi.advanceTimersByTime(1000);
    page.plannerActions.addIdea("三");
    vi.advanceTimersByTime(2999);
    await until(() => true);
    expect(reads()).toBe(1);
    vi.advanceTimersByTime(1);
    await until(() => reads() === 2 && idle());
    expect(parseSyncDoc(github.fileText(gistId)!).ideas.size).toBe(4);

    // A remote change that the next run applies starts no run of its own.
    const remote = parseSyncDoc(github.fileText(gistId)!);
    remote.ideas.set("r", {
      updatedAt: Date.now(),
      deleted: false,
      data: { text: "r", createdAt: 1 },
    });
    github.setFile(gistId, syncFileName, serializeSyncDoc(remote));
    window.dispatchEvent(new Event("focus"));
    await until(() => reads() === 3 && idle());
    expect(page.getData().ideas.some((i) => i.id === "r")).toBe(true);
    vi.advanceTimersByTime(3000);
    await until(() => true);
    expect(reads()).toBe(3);

    vi.advanceTimersByTime(120_000 - 3000);
    await until(() => reads() === 4 && idle());

    stop();
    page.plannerActions.addIdea("四");
    window.dispatchEvent(new Event("focus"));
    vi.advanceTimersByTime(240_000);
    await until(() => true);
    expect(reads()).toBe(4);
  });
});

describe("two devices with wrong clocks", () => {
  // The server's clock is the world's; each device's runs ahead of it or behind by its skew.
  const realNow = Date.now;
  let shift = 0;
  const world = () => realNow() + shift;
  const hour = 3_600_000;
  const day = 86_400_000;

  interface Device {
    page: Awaited<ReturnType<typeof openPage>>;
    skew: number;
    storage: Record<string, string>;
  }

  function snapshot(): Record<string, string> {
    const kept: Record<string, string> = {};
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i)!;
      kept[key] = localStorage.getItem(key)!;
    }
    return kept;
  }

  /** Runs fn as the device: its storage in place, Date.now on its clock. */
  async function on<T>(device: Device, fn: (page: Device["page"]) => T | Promise<T>): Promise<T> {
    localStorage.clear();
    for (const [k, v] of Object.entries(device.storage)) localStorage.setItem(k, v);
    const clock = vi.spyOn(Date, "now").mockImplementation(() => world() + device.skew);
    try {
      return await fn(device.page);
    } finally {
      clock.mockRestore();
      device.storage = snapshot();
    }
  }

  async function openDevice(skew: number, options: PageOptions): Promise<Device> {
    const device = { skew, storage: {} } as Device;
    const clock = vi.spyOn(Date, "now").mockImplementation(() => world() + skew);
    try {
      device.page = await openPage(options);
    } finally {
      clock.mockRestore();
    }
    device.storage = snapshot();
    return device;
  }

  const texts = (ideas: Idea[]) => ideas.map((i) => i.text);
  const gistTexts = (gistId: string) =>
    texts(
      [...parseSyncDoc(github.fileText(gistId)!).ideas.values()]
        .filter((e) => !e.deleted)
        .map((e) => ({ id: "", text: e.data!.text, createdAt: e.data!.createdAt })),
    ).sort();

  function edit(page: Device["page"], id: string, text: string): void {
    const data = page.getData();
    page.replaceData({ ...data, ideas: data.ideas.map((i) => (i.id === id ? { ...i, text } : i)) });
  }

  function remove(page: Device["page"], id: string): void {
    page.plannerActions.deleteIdea(id);
  }

  interface World {
    a: Device;
    b: Device;
    gistId: string;
    token: string;
    /** Moves the world's (and every device's) time on. */
    wait(ms: number): void;
  }

  interface Scenario {
    clocks: { a: number; b: number };
    /** false: answers carry no readable Date header, as in a browser under CORS. */
    dateHeader?: false;
    steps(w: World): Promise<void>;
    /** The ideas' texts both devices end with, in their order; the gist holds the same. */
    ideas: string[];
    /** Device B's status at the end. */
    status?: Partial<{ phase: string; error: string | null; futureStamps: number }>;
    check?(w: World): void | Promise<void>;
  }

  // x, y, z in that order: newest first.
  const agreed = planner([idea("x", "x0", 3000), idea("y", "y0", 2000), idea("z", "z0", 1000)]);

  const scenarios: Record<string, Scenario> = {
    "a fast clock's edit loses to a later one made on a correct clock": {
      clocks: { a: hour, b: 0 },
      async steps({ a, b, wait }) {
        await on(a, (p) => (edit(p, "x", "A"), p.syncNow()));
        wait(10 * 60_000);
        // B edits before it has seen A's edit: ten minutes later, it is the newer one.
        await on(b, (p) => (edit(p, "x", "B"), p.syncNow()));
        await on(a, (p) => p.syncNow());
      },
      ideas: ["B", "y0", "z0"],
      check({ a }) {
        // A's offset from the server's clock is kept beside the sync keys, to the second.
        expect(Math.abs(Number(a.storage["tavrel.sync.clock"]) + hour)).toBeLessThan(1000);
      },
    },
    "without the server's time, an edit made after seeing a fast clock's edit still wins": {
      clocks: { a: hour, b: 0 },
      dateHeader: false,
      async steps({ a, b, wait }) {
        await on(a, (p) => (edit(p, "x", "A"), p.syncNow()));
        wait(10 * 60_000);
        await on(b, (p) => p.syncNow());
        await on(b, (p) => (edit(p, "x", "B"), p.syncNow()));
        await on(a, (p) => p.syncNow());
      },
      ideas: ["B", "y0", "z0"],
    },
    "a slow clock's edit made after seeing another's wins": {
      clocks: { a: 0, b: -hour },
      async steps({ a, b, wait }) {
        await on(a, (p) => (edit(p, "x", "A"), p.syncNow()));
        wait(60_000);
        await on(b, (p) => p.syncNow());
        await on(b, (p) => (edit(p, "x", "B"), p.syncNow()));
        await on(a, (p) => p.syncNow());
      },
      ideas: ["B", "y0", "z0"],
    },
    "a clock 100 days ahead keeps a fresh tombstone and does not bring the record back": {
      clocks: { a: 0, b: 100 * day },
      async steps({ a, b, gistId }) {
        await on(a, (p) => (remove(p, "y"), p.syncNow()));
        await on(b, (p) => p.syncNow());
        // Expired on B's clock it would be gone from the gist, and any device still holding y
        // unchanged since its base would bring it back.
        expect(parseSyncDoc(github.fileText(gistId)!).ideas.get("y")?.deleted).toBe(true);
        await on(a, (p) => p.syncNow());
      },
      ideas: ["x0", "z0"],
    },
    "a base that storage refuses fails the run, uploads nothing, and the next run recovers": {
      clocks: { a: 0, b: 0 },
      async steps({ a, b, gistId, wait }) {
        await on(b, (p) => (edit(p, "x", "B1"), p.syncNow()));
        const before = github.fileText(gistId);
        const uploads = gistRequests(gistId, "PATCH").length;
        await on(a, async (p) => {
          await whileRefusing(keys.base, () => p.syncNow());
          expect(p.getSyncStatus()).toMatchObject({
            phase: "failed",
            error: "本机存储空间不足，同步来的内容没能保存",
          });
          // Planner and base are back as they agreed before the run.
          expect(texts(p.getData().ideas)).toEqual(["x0", "y0", "z0"]);
        });
        expect(gistRequests(gistId, "PATCH")).toHaveLength(uploads);
        expect(github.fileText(gistId)).toBe(before);
        wait(60_000);
        await on(b, (p) => (edit(p, "x", "B2"), p.syncNow()));
        await on(a, (p) => p.syncNow());
        await on(b, (p) => p.syncNow());
      },
      ideas: ["B2", "y0", "z0"],
    },
    "reconnecting with 合并两边 keeps what the other device did meanwhile": {
      clocks: { a: 0, b: hour },
      async steps({ a, b, token, gistId, wait }) {
        await on(b, (p) => p.disconnectSync());
        await on(a, (p) => (edit(p, "x", "A"), p.syncNow()));
        wait(60_000);
        await on(b, async (p) => {
          edit(p, "y", "B");
          await p.connectSync(token);
          expect(p.getSyncStatus().phase).toBe("needsChoice");
          await p.resolveFirstSync(false);
        });
        await on(a, (p) => p.syncNow());
        // z was changed nowhere: it keeps the stamp the gist had for it all along.
        const z = parseSyncDoc(github.fileText(gistId)!).ideas.get("z");
        expect(z?.updatedAt).toBe(agreedStamp);
      },
      ideas: ["A", "B", "z0"],
    },
    "ideas come back newest first, whatever the gist's order": {
      clocks: { a: 0, b: 0 },
      async steps({ a, b, wait }) {
        await on(a, (p) => (p.plannerActions.addIdea("一"), p.syncNow()));
        wait(60_000);
        await on(b, (p) => (p.plannerActions.addIdea("二"), p.syncNow()));
        await on(a, (p) => p.syncNow());
      },
      ideas: ["二", "一", "x0", "y0", "z0"],
    },
    "a file of a newer schema fails the run and is left as it is": {
      clocks: { a: 0, b: 0 },
      async steps({ b, gistId }) {
        const newer = github.fileText(gistId)!.replace('"schema":1', '"schema":2');
        github.setFile(gistId, syncFileName, newer);
        await on(b, (p) => (edit(p, "x", "B"), p.syncNow()));
        expect(github.fileText(gistId)).toBe(newer);
        await on(b, (p) => edit(p, "x", "x0"));
        github.setFile(gistId, syncFileName, newer.replace('"schema":2', '"schema":1'));
      },
      ideas: ["x0", "y0", "z0"],
      status: {
        phase: "failed",
        error:
          "云端的同步文件来自更新版本的 Tavrel，这个版本读不懂它。请先把这台设备上的 Tavrel 更新到最新版本",
      },
    },
    "stamps from the far future neither wipe the planner nor win for ever": {
      clocks: { a: 0, b: 0 },
      async steps({ a, b, gistId, wait }) {
        const hostile = parseSyncDoc(github.fileText(gistId)!);
        hostile.ideas.set("x", { updatedAt: 8.64e15, deleted: true });
        hostile.ideas.set("y", { updatedAt: 8.64e15, deleted: true });
        hostile.ideas.set("z", {
          updatedAt: 8.64e15,
          deleted: false,
          data: { text: "远方", createdAt: 1000 },
        });
        github.setFile(gistId, syncFileName, serializeSyncDoc(hostile));
        await on(b, async (p) => {
          await p.syncNow();
          expect(p.getSyncStatus().futureStamps).toBe(3);
        });
        expect(parseSyncDoc(github.fileText(gistId)!).ideas.get("z")!.updatedAt).toBeLessThan(
          world() + day,
        );
        wait(60_000);
        await on(a, (p) => p.syncNow());
        await on(a, (p) => (edit(p, "z", "A"), p.syncNow()));
        await on(b, (p) => p.syncNow());
      },
      ideas: ["x0", "y0", "A"],
    },
    "a file over 10 MB fails before it is read, keeping nothing of it": {
      clocks: { a: 0, b: 0 },
      async steps({ b, gistId }) {
        const text = github.fileText(gistId)!;
        github.setFile(gistId, syncFileName, text.replace("}}", `}},"pad":"${"x".repeat(11e6)}"`));
        await on(b, async (p) => {
          const before = p.getData();
          await p.syncNow();
          expect(p.getData()).toBe(before);
        });
        expect(github.requests({ origin: "raw", path: new RegExp(`/${gistId}/raw/`) })).toEqual([]);
        github.setFile(gistId, syncFileName, text);
      },
      ideas: ["x0", "y0", "z0"],
      status: { phase: "failed", error: fileTooLargeText },
    },
  };
  let agreedStamp = 0;

  afterEach(() => {
    github.setClock(() => Date.now());
    shift = 0;
  });

  test.each(Object.entries(scenarios))("%s", async (_name, scenario) => {
    github.setClock(scenario.dateHeader === false ? null : world);
    agreedStamp = world() - 60_000;
    const token = newToken();
    const text = fileOf(agreed, agreedStamp);
    const gistId = github.addGist(token, { files: { [syncFileName]: text } });
    const options = { data: agreed, token, gistId, base: text };
    const a = await openDevice(scenario.clocks.a, options);
    const b = await openDevice(scenario.clocks.b, options);
    const w: World = { a, b, gistId, token, wait: (ms) => (shift += ms) };

    await scenario.steps(w);

    for (const device of [a, b]) {
      expect(await on(device, (p) => texts(p.getData().ideas))).toEqual(scenario.ideas);
    }
    expect(gistTexts(gistId)).toEqual([...scenario.ideas].sort());
    if (scenario.status) {
      expect(await on(b, (p) => p.getSyncStatus())).toMatchObject(scenario.status);
    }
    await scenario.check?.(w);
  });
});
