import { afterEach, describe, expect, it, vi } from "vitest";
import {
  createKeyStorage,
  heldProblemText,
  notTextCause,
  storageKeys,
  storageProblemText,
  type HostKeyStore,
  type KeySnapshot,
} from "./storage";

const key = storageKeys.data;

/** A host bridge whose writes answer when the test says so. */
function fakeHost(snapshot: KeySnapshot = { moved: true, keys: {} }) {
  const files = new Map(Object.entries(snapshot.keys));
  let failWith: string | null = null;
  const written: string[] = [];
  const pieceFiles = new Map<string, string[]>();
  let moved = snapshot.moved;
  const bridge: HostKeyStore = {
    storeWrite: vi.fn((name: string, text: string | null) => {
      written.push(name);
      if (failWith !== null) return Promise.reject(new Error(failWith));
      if (text === null) files.delete(name);
      else files.set(name, text);
      return Promise.resolve();
    }),
    storePieces: vi.fn((name: string, total: number, set: [number, string][]) => {
      written.push(`${name} ${set.map(([i]) => i).join(",")}/${total}`);
      // As the host does, the pieces change in memory even when the disk refuses them.
      const held = pieceFiles.get(name) ?? [];
      held.length = total;
      for (const [i, text] of set) held[i] = text;
      pieceFiles.set(name, held);
      if (failWith !== null) return Promise.reject(new Error(failWith));
      files.set(name, held.join(""));
      return Promise.resolve();
    }),
    storeMoved: vi.fn(() => {
      moved = true;
      return Promise.resolve();
    }),
    storeSplit: vi.fn((name: string, lengths: number[]) => {
      written.push(`${name} cut ${lengths.join(",")}`);
      const text = files.get(name) ?? "";
      const held: string[] = [];
      let at = 0;
      for (const length of lengths) held.push(text.slice(at, (at += length)));
      pieceFiles.set(name, held);
      return Promise.resolve();
    }),
    storeCopy: vi.fn((from: string, to: string) => {
      written.push(`${from}>${to}`);
      if (failWith !== null) return Promise.reject(new Error(failWith));
      files.set(to, files.get(from) ?? `bytes of ${from}`);
      return Promise.resolve();
    }),
  };
  return {
    bridge,
    files,
    written,
    moved: () => moved,
    fail: (error: string | null) => (failWith = error),
    snapshot,
  };
}

/** Timers the test runs by hand. */
function handTimers() {
  const due: (() => void)[] = [];
  return {
    setTimer: (run: () => void) => due.push(run),
    runAll: () => due.splice(0).forEach((run) => run()),
    count: () => due.length,
  };
}

afterEach(() => vi.restoreAllMocks());

describe("the storage's two homes", () => {
  const homes = {
    local: () => {
      const timers = handTimers();
      const storage = createKeyStorage({ local: () => localStorage, host: null, ...timers });
      return {
        storage,
        timers,
        stored: (k: string) => localStorage.getItem(k),
        fail: (on: boolean) => {
          vi.restoreAllMocks();
          if (on)
            vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
              throw new DOMException("full", "QuotaExceededError");
            });
        },
        why: "浏览器的存储空间已满",
      };
    },
    host: () => {
      const timers = handTimers();
      const host = fakeHost();
      const storage = createKeyStorage({
        local: () => localStorage,
        host: { bridge: host.bridge, snapshot: host.snapshot },
        ...timers,
      });
      return {
        storage,
        timers,
        stored: (k: string) => host.files.get(k) ?? null,
        fail: (on: boolean) =>
          host.fail(on ? "no-space: write tavrel.data.v1: No space left" : null),
        why: "磁盘空间不足",
      };
    },
  };

  it.each(Object.entries(homes))("%s: writes, removes and reads back", async (home, make) => {
    const { storage, stored } = make();
    expect(storage.home).toBe(home);
    expect(storage.read(key)).toBeNull();
    storage.write(key, '{"version":1}');
    storage.write(storageKeys.syncGist, "g1");
    storage.write(storageKeys.syncGist, null);
    await storage.settled();
    expect(storage.read(key)).toBe('{"version":1}');
    expect(stored(key)).toBe('{"version":1}');
    expect(storage.read(storageKeys.syncGist)).toBeNull();
    expect(stored(storageKeys.syncGist)).toBeNull();
    expect(storage.problem()).toBeNull();
  });

  it.each(Object.entries(homes))(
    "%s: a failed write is kept, reported until a retry stores it",
    async (_home, make) => {
      const { storage, timers, stored, fail, why } = make();
      const seen = vi.fn();
      storage.subscribeProblem(seen);
      fail(true);
      storage.write(key, "新的");
      await storage.settled();
      expect(storage.read(key)).toBe("新的");
      expect(stored(key)).toBeNull();
      expect(storage.isStored(key)).toBe(false);
      expect(storage.problem()?.text).toContain(why);
      expect(storage.problem()?.text).toContain("还没有保存");
      expect(seen).toHaveBeenCalledTimes(1);

      // Still failing: the notice stays, and another try is armed.
      timers.runAll();
      await storage.settled();
      expect(storage.problem()).not.toBeNull();
      expect(timers.count()).toBe(1);

      fail(false);
      timers.runAll();
      await storage.settled();
      expect(stored(key)).toBe("新的");
      expect(storage.isStored(key)).toBe(true);
      expect(storage.problem()).toBeNull();
      expect(seen).toHaveBeenCalledTimes(2);
    },
  );
});

describe("inside the host", () => {
  it("reads every key of the snapshot at once and retries unsaved keys in their order", async () => {
    const timers = handTimers();
    const host = fakeHost({ moved: true, keys: { [key]: "doc", [storageKeys.syncLast]: "5" } });
    const storage = createKeyStorage({ local: () => localStorage, host, ...timers });
    expect(storage.read(key)).toBe("doc");
    expect(storage.read(storageKeys.syncLast)).toBe("5");

    host.fail("no-permission: create .tmp.tavrel.data.v1: Permission denied");
    storage.write(key, "doc 2");
    await storage.settled();
    host.fail("refused: an earlier change is not saved yet (tavrel.data.v1)");
    storage.write(storageKeys.syncBase, "base");
    await storage.settled();
    // The refusal behind the first failure keeps the first one's reason.
    expect(storage.problem()?.text).toContain("没有权限写入数据文件夹");

    host.fail(null);
    host.written.length = 0;
    timers.runAll();
    await storage.settled();
    expect(host.written).toEqual([key, storageKeys.syncBase]);
    expect(storage.problem()).toBeNull();
  });

  it("makes a waiting document text on the next task, and before any later write", async () => {
    const timers = handTimers();
    const host = fakeHost();
    const storage = createKeyStorage({ local: () => localStorage, host, ...timers });
    const produce = vi.fn(() => "doc 1");
    storage.writeSoon(key, produce);
    storage.writeSoon(key, () => "doc 2"); // replaces the waiting one
    expect(host.written).toEqual([]);
    timers.runAll();
    expect(produce).not.toHaveBeenCalled();
    expect(host.written).toEqual([key]);
    await storage.settled();
    expect(host.files.get(key)).toBe("doc 2");

    // A later write of another key (a sync base) never overtakes the document.
    storage.writeSoon(key, () => "doc 3");
    storage.write(storageKeys.syncBase, "base");
    expect(host.written).toEqual([key, key, storageKeys.syncBase]);
    expect(storage.read(key)).toBe("doc 3");
  });

  it("hands over only the pieces that changed, and all of them again after a failure", async () => {
    const timers = handTimers();
    const host = fakeHost();
    const storage = createKeyStorage({ local: () => localStorage, host, ...timers });
    const a = ["{", '"items":[', "1,2", "]", "}"];
    storage.writeSoonInPieces(key, () => a);
    timers.runAll();
    storage.writeSoonInPieces(key, () => [...a.slice(0, 2), "1,2,3", ...a.slice(3)]);
    expect(storage.read(key)).toBe('{"items":[1,2,3]}');
    await storage.settled();
    expect(host.written).toEqual([`${key} 0,1,2,3,4/5`, `${key} 2/5`]);
    expect(host.files.get(key)).toBe('{"items":[1,2,3]}');

    host.fail("no-space: x");
    storage.writeSoonInPieces(key, () => [...a.slice(0, 2), "1", ...a.slice(3)]);
    await storage.settled();
    host.fail(null);
    host.written.length = 0;
    timers.runAll(); // the retry, and then the text is on disk
    await storage.settled();
    expect(host.files.get(key)).toBe('{"items":[1]}');
    expect(storage.problem()).toBeNull();
  });

  it("after adopting the stored pieces, the first change sends only the piece it touched", async () => {
    const timers = handTimers();
    const stored = ["{", '"items":[', "1,2", "]", "}"];
    const host = fakeHost({ moved: true, keys: { [key]: stored.join("") } });
    const storage = createKeyStorage({ local: () => localStorage, host, ...timers });
    storage.adoptPieces(key, ["{", "different", "}"]); // not the stored text: ignored
    storage.adoptPieces(key, stored);
    expect(storage.read(key)).toBe('{"items":[1,2]}');
    storage.writeSoonInPieces(key, () => [...stored.slice(0, 2), "1,2,3", ...stored.slice(3)]);
    timers.runAll();
    await storage.settled();
    expect(host.written).toEqual([`${key} cut 1,9,3,1,1`, `${key} 2/5`]);
    expect(host.files.get(key)).toBe('{"items":[1,2,3]}');
    storage.adoptPieces(key, ["x"]); // changed since the start: ignored
    expect(host.written).toHaveLength(2);
  });

  it("moves the page's keys from local storage once, keeping the host's own", async () => {
    localStorage.setItem(key, "old doc");
    localStorage.setItem(storageKeys.syncGist, "old gist");
    localStorage.setItem("tavrel.data.v1.unreadable.17", "kept aside");
    localStorage.setItem("other.key", "not ours");
    const host = fakeHost({ moved: false, keys: { [storageKeys.syncGist]: "newer gist" } });
    const storage = createKeyStorage({ local: () => localStorage, host, ...handTimers() });
    expect(storage.read(key)).toBe("old doc");
    expect(storage.read(storageKeys.syncGist)).toBe("newer gist");
    await vi.waitFor(() => expect(host.moved()).toBe(true));
    await vi.waitFor(() => expect(localStorage.getItem(key)).toBeNull());
    expect(host.files.get(key)).toBe("old doc");
    expect(host.files.get(storageKeys.syncGist)).toBe("newer gist");
    expect(host.files.get("tavrel.data.v1.unreadable.17")).toBe("kept aside");
    expect(localStorage.getItem(storageKeys.syncGist)).toBeNull();
    expect(localStorage.getItem("other.key")).toBe("not ours");
  });

  it("after the move only removes what local storage still holds", async () => {
    localStorage.setItem(key, "left behind");
    const host = fakeHost({ moved: true, keys: { [key]: "host doc" } });
    const storage = createKeyStorage({ local: () => localStorage, host, ...handTimers() });
    expect(storage.read(key)).toBe("host doc");
    expect(localStorage.getItem(key)).toBeNull();
    expect(host.bridge.storeWrite).not.toHaveBeenCalled();
  });

  it.each([
    [
      "its file",
      { unreadable: { [key]: "no-permission: read tavrel.data.v1: Permission denied" } },
    ],
    ["the folder", { folder: "no-permission: read the store folder: Permission denied" }],
  ])("never hands over a key when the host could not read %s", async (_what, more) => {
    const timers = handTimers();
    const host = fakeHost({ moved: true, keys: {}, ...more });
    const storage = createKeyStorage({ local: () => localStorage, host, ...timers });
    expect(storage.read(key)).toBeNull();
    expect(storage.unreadable(key)).toMatch(/^no-permission: /);
    storage.write(key, "示例数据");
    storage.writeSoonInPieces(key, () => ["{", "}"]);
    timers.runAll();
    await storage.settled();
    expect(host.written).toEqual([]);
    expect(storage.read(key)).toBe("{}"); // the change stays in the window
    expect(storage.isStored(key)).toBe(false);
    expect(storage.problem()?.text).toBe(heldProblemText("no-permission: x"));
    expect(storage.problem()?.text).toContain("没有权限读取");
  });

  it("copies bytes that are no text through the host, exactly", async () => {
    const host = fakeHost({ moved: true, keys: {}, bytes: [key] });
    const storage = createKeyStorage({ local: () => localStorage, host, ...handTimers() });
    const aside = storageKeys.dataUnreadable;
    expect(storage.read(key)).toBeNull();
    expect(storage.unreadable(key)).toBe(notTextCause);
    expect(storage.unreadable(aside)).toBeNull();
    storage.copy(key, aside);
    expect(storage.unreadable(aside)).toBe(notTextCause);
    expect(storage.isStored(aside)).toBe(true);
    storage.write(key, "{}");
    await storage.settled();
    expect(host.written).toEqual([`${key}>${aside}`, key]);
    expect(host.files.get(aside)).toBe(`bytes of ${key}`);
    expect(storage.unreadable(key)).toBeNull();

    // A copy that failed is made again by the retry, not written as text.
    const timers = handTimers();
    const again = fakeHost({ moved: true, keys: { [key]: "{broken" } });
    const retried = createKeyStorage({ local: () => localStorage, host: again, ...timers });
    again.fail("no-space: x");
    retried.copy(key, aside);
    await retried.settled();
    expect(retried.isStored(aside)).toBe(false);
    again.fail(null);
    timers.runAll();
    await retried.settled();
    expect(again.bridge.storeWrite).not.toHaveBeenCalled();
    expect(again.files.get(aside)).toBe("{broken");
  });

  it("does not note the move while a key failed to reach the host", async () => {
    localStorage.setItem(key, "old doc");
    const host = fakeHost({ moved: false, keys: {} });
    host.fail("no-space: x");
    const storage = createKeyStorage({ local: () => localStorage, host, ...handTimers() });
    await storage.settled();
    await Promise.resolve();
    expect(host.moved()).toBe(false);
    expect(localStorage.getItem(key)).toBe("old doc");
    expect(storage.problem()).not.toBeNull();
  });
});

it.each([
  [new Error("io: rename: Input/output error"), "写入数据时出错"],
  [new DOMException("x", "QuotaExceededError"), "浏览器的存储空间已满"],
  [new Error("no-space: write"), "磁盘空间不足"],
])("names the problem of %s", (error, why) => {
  expect(storageProblemText(error, null)).toBe(
    `最近的修改还没有保存：${why}。修改还在窗口里，程序会自动重试，存好后这条提示会消失。`,
  );
});
