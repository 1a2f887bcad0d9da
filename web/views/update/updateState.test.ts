import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { DownloadEvent, Update } from "./updater";

const shell = vi.hoisted(() => ({
  inShell: true,
  getVersion: vi.fn<() => Promise<string>>(),
  check: vi.fn<() => Promise<unknown>>(),
  relaunch: vi.fn<() => Promise<void>>(),
}));

// Read when the store is loaded, so each test picks the setting it loads with.
vi.mock("../../ui/platform", () => ({
  get inShell() {
    return shell.inShell;
  },
}));
vi.mock("../../shell/app", () => ({ getVersion: shell.getVersion }));
vi.mock("./updater", () => ({ check: shell.check }));
vi.mock("../../shell/process", () => ({ relaunch: shell.relaunch }));

type Store = typeof import("./updateState");

async function load(inShell = true): Promise<Store> {
  shell.inShell = inShell;
  vi.resetModules();
  return import("./updateState");
}

/** An update whose download plays `events` and then settles as `outcome` says. */
function update(version: string, events: DownloadEvent[] = [], outcome?: Error): Update {
  return {
    version,
    currentVersion: "0.4.6",
    body: `Notes of ${version}`,
    download: vi.fn(),
    install: vi.fn(),
    downloadAndInstall: vi.fn(async (onEvent?: (event: DownloadEvent) => void) => {
      for (const event of events) onEvent?.(event);
      if (outcome) throw outcome;
    }),
  };
}

/** Lets the store's awaited calls (module loads, version, check) finish. */
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  shell.getVersion.mockReset().mockResolvedValue("0.4.6");
  shell.check.mockReset().mockResolvedValue(null);
  shell.relaunch.mockReset().mockResolvedValue(undefined);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("outside the host", () => {
  test("the store stays unsupported and nothing runs", async () => {
    const store = await load(false);
    expect(store.getUpdateState().phase).toBe("unsupported");
    const stop = store.startUpdateTimers();
    expect(vi.getTimerCount()).toBe(0);
    await store.checkForUpdate(true);
    expect(shell.check).not.toHaveBeenCalled();
    expect(store.getUpdateState().phase).toBe("unsupported");
    stop();
  });
});

describe("checks", () => {
  test("the first silent check runs 8 s after start, then every 6 hours", async () => {
    const store = await load();
    expect(store.getUpdateState()).toEqual({
      phase: "idle",
      current: null,
      latest: null,
      notes: null,
      progress: 0,
      error: null,
    });
    const stop = store.startUpdateTimers();
    await vi.advanceTimersByTimeAsync(7_999);
    expect(shell.check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(shell.check).toHaveBeenCalledTimes(1);
    expect(store.getUpdateState()).toMatchObject({ phase: "idle", current: "0.4.6" });

    shell.check.mockResolvedValue(update("0.5.0"));
    await vi.advanceTimersByTimeAsync(21_600_000 - 8_000);
    expect(shell.check).toHaveBeenCalledTimes(2);
    expect(store.getUpdateState()).toMatchObject({
      phase: "available",
      current: "0.4.6",
      latest: "0.5.0",
      notes: "Notes of 0.5.0",
    });

    stop();
    expect(vi.getTimerCount()).toBe(0);
  });

  test("a manual check that finds nothing says so until the next silent check", async () => {
    const store = await load();
    const stop = store.startUpdateTimers();
    await store.checkForUpdate(true);
    expect(store.getUpdateState()).toMatchObject({ phase: "upToDate", current: "0.4.6" });
    await vi.advanceTimersByTimeAsync(8_000);
    expect(store.getUpdateState().phase).toBe("idle");
    stop();
  });

  test.each([
    ["manual", true, { phase: "failed", error: "feed unreachable" }],
    ["automatic", false, { phase: "idle", error: null }],
  ])("a failed %s check", async (_name, manual, expected) => {
    const store = await load();
    await store.checkForUpdate(true);
    shell.check.mockRejectedValue(new Error("feed unreachable"));
    await store.checkForUpdate(manual);
    // The version read by the earlier check stays.
    expect(store.getUpdateState()).toMatchObject({ ...expected, current: "0.4.6" });
  });

  test("a failure without a message is shown as text", async () => {
    const store = await load();
    shell.check.mockRejectedValue("signature mismatch");
    await store.checkForUpdate(true);
    expect(store.getUpdateState()).toMatchObject({ phase: "failed", error: "signature mismatch" });
  });

  test("checks never overlap", async () => {
    const store = await load();
    let answer: (value: null) => void = () => {};
    shell.check.mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const first = store.checkForUpdate(false);
    expect(store.getUpdateState().phase).toBe("checking");
    await store.checkForUpdate(true);
    await settle();
    expect(shell.check).toHaveBeenCalledTimes(1);
    answer(null);
    await first;
    expect(store.getUpdateState().phase).toBe("idle");
  });

  test("a silent check that finds nothing keeps the update found before", async () => {
    const store = await load();
    const found = update("0.5.0");
    shell.check.mockResolvedValue(found);
    await store.checkForUpdate(false);
    shell.check.mockResolvedValue(null);
    await store.checkForUpdate(false);
    expect(store.getUpdateState()).toMatchObject({ phase: "idle", latest: null });
    await store.installUpdate();
    expect(found.downloadAndInstall).toHaveBeenCalledTimes(1);
  });
});

describe("installation", () => {
  async function withUpdate(found: Update): Promise<Store> {
    const store = await load();
    shell.check.mockResolvedValue(found);
    await store.checkForUpdate(false);
    return store;
  }

  test("nothing happens without an update found", async () => {
    const store = await load();
    await store.installUpdate();
    expect(store.getUpdateState().phase).toBe("idle");
  });

  test("progress follows the announced length, then the program restarts", async () => {
    const progress: number[] = [];
    const found = update("0.5.0", [
      { event: "Started", data: { contentLength: 400 } },
      { event: "Progress", data: { chunkLength: 100 } },
      { event: "Progress", data: { chunkLength: 300 } },
      { event: "Finished", data: {} },
    ]);
    const store = await withUpdate(found);
    const stop = store.subscribeUpdateState(() => progress.push(store.getUpdateState().progress));
    await store.installUpdate();
    stop();
    expect(progress).toEqual([0, 0.25, 1, 1]);
    expect(store.getUpdateState()).toMatchObject({ phase: "ready", progress: 1 });
    expect(shell.relaunch).toHaveBeenCalledTimes(1);
  });

  test("without an announced length the share stays 0", async () => {
    const seen: string[] = [];
    const found = update("0.5.0", [
      { event: "Started", data: {} },
      { event: "Progress", data: { chunkLength: 1000 } },
    ]);
    const store = await withUpdate(found);
    const stop = store.subscribeUpdateState(() => {
      const { phase, progress } = store.getUpdateState();
      seen.push(`${phase} ${progress}`);
    });
    await store.installUpdate();
    stop();
    expect(seen).toEqual(["downloading 0", "downloading 0", "ready 1"]);
  });

  test.each([
    ["the download", update("0.5.0", [], new Error("bad signature")), null],
    ["the restart", update("0.5.0"), new Error("restart refused")],
  ])(
    "a failure of %s shows its text and offers no second installation",
    async (_n, found, restart) => {
      if (restart) shell.relaunch.mockRejectedValue(restart);
      const store = await withUpdate(found);
      await store.installUpdate();
      expect(store.getUpdateState()).toMatchObject({
        phase: "failed",
        error: restart ? "restart refused" : "bad signature",
      });
    },
  );

  test("a check or a second installation during a download does nothing", async () => {
    let finish: () => void = () => {};
    const found = update("0.5.0");
    found.downloadAndInstall = vi.fn(() => new Promise<void>((resolve) => (finish = resolve)));
    const store = await withUpdate(found);
    const running = store.installUpdate();
    expect(store.getUpdateState().phase).toBe("downloading");
    await store.checkForUpdate(true);
    await store.installUpdate();
    expect(shell.check).toHaveBeenCalledTimes(1);
    expect(found.downloadAndInstall).toHaveBeenCalledTimes(1);
    finish();
    await running;
    expect(store.getUpdateState().phase).toBe("ready");
  });
});
