// The page's stored keys, one table of names, and the one module that reads and writes them.
// Inside the host they live in the host's own files: the host injects a snapshot of every key
// before the page's scripts run, so reading stays synchronous, and each write goes to the host,
// which answers once it is on disk. In a plain browser they live in local storage as before.
// A write that fails keeps the value here, is reported through `useStorageProblem` and is tried
// again until it lands. A key whose file the host could not read is never written: the page
// keeps its changes in memory and says so.
//
// This module reads the host's two globals itself rather than importing the shell's modules:
// it must work before anything else of the page has run, and the planner imports nothing from
// outside its folder.
import { createStore } from "./createStore";
import { useSyncExternalStore } from "react";

export const storageKeys = {
  /** The planner document. */
  data: "tavrel.data.v1",
  /** An unreadable planner document, set aside (later ones get a time stamp after it). */
  dataUnreadable: "tavrel.data.v1.unreadable",
  syncGist: "tavrel.sync.gist",
  syncBase: "tavrel.sync.base",
  syncLast: "tavrel.sync.last",
  /** This device's clock offset from GitHub's, in milliseconds, as decimal digits. */
  syncClock: "tavrel.sync.clock",
  /** The merge base of each gist this device disconnected from, by gist id. */
  syncKept: "tavrel.sync.kept",
  /** Where older versions kept the sync token in clear text; only read to move it. */
  syncLegacyToken: "tavrel.sync.token",
  assistant: "tavrel.assistant",
  focusMode: "tavrel.focusMode",
} as const;

/** Every key of the page begins with it; the move from local storage takes all of them. */
export const storageKeyPrefix = "tavrel.";

/** How long a failed write waits before it is tried again. */
export const storageRetryMs = 3_000;

/** What the host's bridge offers for stored keys. */
export interface HostKeyStore {
  storeWrite(name: string, text: string | null): Promise<void>;
  /** The key gets `total` pieces; each [index, text] replaces one, the others stay. */
  storePieces(name: string, total: number, set: [number, string][]): Promise<void>;
  storeMoved(): Promise<void>;
  /** Gives `to` the exact bytes the host holds for `from`. */
  storeCopy(from: string, to: string): Promise<void>;
  /** The host's text of the key is these pieces, by their lengths; nothing is written. */
  storeSplit(name: string, lengths: number[]): Promise<void>;
}

/** The host's snapshot of its stored keys, taken when the page began to load. */
export interface KeySnapshot {
  moved: boolean;
  keys: Record<string, string>;
  /** Keys whose file exists but could not be read, with the host's cause. */
  unreadable?: Record<string, string>;
  /** Keys whose bytes are no text: the host holds them, the page cannot. */
  bytes?: string[];
  /** Why the store's folder could not be listed (then every key is unreadable), or null. */
  folder?: string | null;
}

/** The cause `KeyStorage.unreadable` gives for a key whose bytes are no text. */
export const notTextCause = "not-text";

export interface KeyStorage {
  /** The key's text, or null when none is stored (a failed read counts as none). */
  read(key: string): string | null;
  /**
   * Why a stored key could not be read as text, or null. `notTextCause` when the host holds
   * bytes that are no text (they can still be copied); otherwise the host could not read the
   * file at all ("no-permission: ...", "not-a-file: ...", "io: ..."), and then writes of the key
   * stay in this page and never reach it.
   */
  unreadable(key: string): string | null;
  /** Gives `to` exactly what is stored under `from`, bytes that are no text included. */
  copy(from: string, to: string): void;
  /** Stores the text (null removes the key). Never throws; a failure is reported and retried. */
  write(key: string, text: string | null): void;
  /**
   * Stores the text that `produce` gives. Inside the host it is made on the next task, so that
   * the action that changed it returns (and the window paints) first; a newer call replaces a
   * waiting one, and every other call of this storage first makes the waiting texts, so writes
   * keep their order. In a browser it is made and written at once.
   */
  writeSoon(key: string, produce: () => string): void;
  /**
   * As writeSoon, for a text made of pieces (joined, they are the text): inside the host only
   * the pieces that differ from the ones last handed over travel, so a small change of a large
   * text stays small.
   */
  writeSoonInPieces(key: string, produce: () => string[]): void;
  /**
   * Tells the storage that the stored text of the key is made of these pieces (joined, they are
   * the text): inside the host the first later change in pieces then sends only the pieces
   * that differ, as every later one does. Does nothing when the text differs or the key has
   * changed since the start.
   */
  adoptPieces(key: string, stored: string[]): void;
  /** False while the key's latest value failed to reach its home and is not yet redone. */
  isStored(key: string): boolean;
  /** Resolves when every write made so far has been answered (stored or failed). */
  settled(): Promise<void>;
  /** The lasting notice of a write that has not landed, or null. */
  problem(): StorageProblem | null;
  subscribeProblem(listener: () => void): () => void;
  /** "host" inside the desktop program, "local" in a browser. */
  readonly home: "host" | "local";
}

/** The lasting notice of a write that did not land, or null. */
export interface StorageProblem {
  text: string;
}

/** Chinese words for why a stored key could not be read (a cause of `KeyStorage.unreadable`). */
export function unreadableCauseText(cause: string): string {
  if (cause === notTextCause) return "内容不是文本";
  if (cause.startsWith("no-permission")) return "没有权限读取";
  if (cause.startsWith("not-a-file"))
    return cause.endsWith("is a folder") ? "它的位置上是一个文件夹" : "它的位置上不是普通文件";
  return "读取时出错";
}

/** The lasting notice of changes kept in the window because their key could not be read. */
export function heldProblemText(cause: string): string {
  return `最近的修改没有保存：保存的数据读不出来（${unreadableCauseText(cause)}），程序没有改动它。修改只留在窗口里；排除原因后重新打开程序。`;
}

/** The Chinese notice for a failed write; "refused" (behind an earlier failure) keeps that one's. */
export function storageProblemText(error: unknown, previous: StorageProblem | null): string {
  const name = (error as { name?: unknown } | null)?.name;
  const message = String((error as { message?: unknown } | null)?.message ?? error);
  let why: string;
  if (message.startsWith("refused: an earlier change") && previous) return previous.text;
  if (message.startsWith("no-space")) why = "磁盘空间不足";
  else if (message.startsWith("no-permission")) why = "没有权限写入数据文件夹";
  else if (name === "QuotaExceededError") why = "浏览器的存储空间已满";
  else why = "写入数据时出错";
  return `最近的修改还没有保存：${why}。修改还在窗口里，程序会自动重试，存好后这条提示会消失。`;
}

interface Homes {
  /** Local storage, or null when the page may not use it. */
  local: () => Storage | null;
  host: { bridge: HostKeyStore; snapshot: KeySnapshot } | null;
  setTimer?: (run: () => void, ms: number) => unknown;
}

// A task of its own as soon as the current one ends: a zero-delay timer may wait for the next
// frame, a message does not.
const taskChannel = typeof MessageChannel === "function" ? new MessageChannel() : null;
const tasks: (() => void)[] = [];
if (taskChannel) taskChannel.port1.onmessage = () => tasks.shift()?.();
function postTask(run: () => void): void {
  if (!taskChannel) {
    setTimeout(run, 0);
    return;
  }
  tasks.push(run);
  taskChannel.port2.postMessage(null);
}

function localStorageOrNull(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

function pageKeys(local: Storage): string[] {
  const keys: string[] = [];
  for (let i = 0; i < local.length; i++) {
    const key = local.key(i);
    if (key !== null && key.startsWith(storageKeyPrefix)) keys.push(key);
  }
  return keys;
}

/** Builds the storage over the given homes (the page uses the ones it runs in). */
export function createKeyStorage(homes: Homes): KeyStorage {
  const setTimer = homes.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const nextTask = homes.setTimer ? (run: () => void) => homes.setTimer?.(run, 0) : postTask;
  // Inside the host: every key's current value. In a browser: only values not yet stored.
  const memory = new Map<string, string | null>();
  // Inside the host: the pieces last handed over for a key written in pieces.
  const pieces = new Map<string, string[]>();
  const sentPieces = new Map<string, string[]>();
  // Keys whose latest value has not landed, in the order they first failed.
  const unsaved = new Set<string>();
  const pending = new Set<Promise<void>>();
  const sequence = new Map<string, number>();
  let retryArmed = false;
  const problem = createStore<StorageProblem | null>(null);
  const setProblem = (next: StorageProblem | null) => {
    if (problem.get()?.text !== next?.text) problem.set(next);
  };

  const failed = (key: string, error: unknown) => {
    unsaved.add(key);
    setProblem({ text: storageProblemText(error, problem.get()) });
    if (!retryArmed) {
      retryArmed = true;
      setTimer(retry, storageRetryMs);
    }
  };
  const landed = (key: string) => {
    unsaved.delete(key);
    if (unsaved.size === 0) setProblem(null);
  };

  const host = homes.host;
  const unreadableKeys = new Map(Object.entries(host?.snapshot.unreadable ?? {}));
  const folderCause = host?.snapshot.folder ?? null;
  const bytesKeys = new Set(host?.snapshot.bytes ?? []);
  // What the host cannot read is never written: the value stays here.
  const heldCause = (key: string) => folderCause ?? unreadableKeys.get(key) ?? null;
  // Keys whose value is a copy the host makes of another key's bytes.
  const copies = new Map<string, string>();

  const send = host
    ? (key: string) => {
        const cause = heldCause(key);
        if (cause !== null) {
          unsaved.add(key);
          setProblem({ text: heldProblemText(cause) });
          return true;
        }
        const n = (sequence.get(key) ?? 0) + 1;
        sequence.set(key, n);
        const write = handOver(key).then(
          () => {
            if (sequence.get(key) === n) landed(key);
          },
          (error: unknown) => {
            // The host refused the pieces: the next try hands all of them over.
            if (String((error as Error)?.message).includes("out of step")) sentPieces.delete(key);
            if (sequence.get(key) === n) failed(key, error);
          },
        );
        pending.add(write);
        void write.finally(() => pending.delete(write));
        return true;
      }
    : (key: string) => {
        const local = homes.local();
        const value = memory.has(key) ? (memory.get(key) ?? null) : null;
        try {
          if (!local) throw new Error("local storage is not available");
          if (value === null) local.removeItem(key);
          else local.setItem(key, value);
        } catch (error) {
          failed(key, error);
          return false;
        }
        memory.delete(key);
        landed(key);
        return true;
      };

  function retry(): void {
    retryArmed = false;
    writeWaiting();
    for (const key of [...unsaved]) if (!send(key)) break;
  }

  const handOver = (key: string): Promise<void> => {
    const from = copies.get(key);
    if (host && from !== undefined) return host.bridge.storeCopy(from, key);
    const current = pieces.get(key);
    if (!host || !current) {
      const value = memory.has(key) ? (memory.get(key) ?? null) : null;
      return host ? host.bridge.storeWrite(key, value) : Promise.resolve();
    }
    const before = sentPieces.get(key);
    const set: [number, string][] = [];
    current.forEach((piece, index) => {
      if (before?.[index] !== piece) set.push([index, piece]);
    });
    sentPieces.set(key, current);
    return host.bridge.storePieces(key, current.length, set);
  };

  const put = (key: string, text: string | null) => {
    copies.delete(key);
    bytesKeys.delete(key);
    pieces.delete(key);
    sentPieces.delete(key);
    memory.set(key, text);
    if (host && text === null) memory.delete(key);
    send(key);
  };

  const putPieces = (key: string, next: string[]) => {
    copies.delete(key);
    bytesKeys.delete(key);
    pieces.set(key, next);
    memory.delete(key);
    send(key);
  };

  // Texts to make on the next task, in the order they were asked for.
  const soon = new Map<string, () => string | string[]>();
  let soonArmed = false;
  function writeWaiting(): void {
    soonArmed = false;
    for (const [key, produce] of [...soon]) {
      soon.delete(key);
      const made = produce();
      if (Array.isArray(made)) putPieces(key, made);
      else put(key, made);
    }
  }
  const later = (key: string, produce: () => string | string[]) => {
    soon.delete(key);
    soon.set(key, produce);
    if (!soonArmed) {
      soonArmed = true;
      nextTask(writeWaiting);
    }
  };
  // A page that goes away (reload, close) hands over what is still waiting.
  globalThis.addEventListener?.("pagehide", writeWaiting);

  const storage: KeyStorage = {
    home: host ? "host" : "local",
    read(key) {
      if (soon.has(key)) writeWaiting();
      const held = pieces.get(key);
      if (held) return held.join("");
      if (memory.has(key)) return memory.get(key) ?? null;
      if (host) return null;
      try {
        return homes.local()?.getItem(key) ?? null;
      } catch {
        return null;
      }
    },
    unreadable(key) {
      return heldCause(key) ?? (bytesKeys.has(key) ? notTextCause : null);
    },
    write(key, text) {
      writeWaiting();
      put(key, text);
    },
    copy(from, to) {
      writeWaiting();
      if (!host) {
        const text = storage.read(from);
        if (text !== null) put(to, text);
        return;
      }
      const text = storage.read(from);
      pieces.delete(to);
      sentPieces.delete(to);
      memory.delete(to);
      if (text !== null) memory.set(to, text);
      if (bytesKeys.has(from)) bytesKeys.add(to);
      else bytesKeys.delete(to);
      copies.set(to, from);
      send(to);
    },
    writeSoon(key, produce) {
      // Local storage writes synchronously anyway; only the host's store gains by waiting.
      if (!host) {
        storage.write(key, produce());
        return;
      }
      later(key, produce);
    },
    writeSoonInPieces(key, produce) {
      if (!host) {
        storage.write(key, produce().join(""));
        return;
      }
      later(key, produce);
    },
    adoptPieces(key, stored) {
      if (!host || pieces.has(key) || soon.has(key) || copies.has(key) || unsaved.has(key)) return;
      const text = memory.get(key);
      if (typeof text !== "string" || stored.join("") !== text) return;
      pieces.set(key, stored);
      sentPieces.set(key, stored);
      memory.delete(key);
      // Should the host not take the cut, the next change sends every piece.
      host.bridge
        .storeSplit(
          key,
          stored.map((piece) => piece.length),
        )
        .catch(() => {
          if (sentPieces.get(key) === stored) sentPieces.delete(key);
        });
    },
    isStored(key) {
      writeWaiting();
      return !unsaved.has(key);
    },
    async settled() {
      writeWaiting();
      while (pending.size > 0) await Promise.all([...pending]);
    },
    problem: problem.get,
    subscribeProblem: problem.subscribe,
  };

  if (host) {
    for (const [key, text] of Object.entries(host.snapshot.keys)) memory.set(key, text);
    moveFromLocalStorage(host, homes.local(), storage);
  }
  return storage;
}

/**
 * Once, on the first start with the host's store: the keys of the web view's local storage
 * that the host lacks are taken over (the host's own are newer), written to the host, and
 * removed from local storage when the host has noted the move. Keys that a finished move left
 * behind are only removed.
 */
function moveFromLocalStorage(
  host: NonNullable<Homes["host"]>,
  local: Storage | null,
  storage: KeyStorage,
): void {
  if (!local) return;
  let keys: string[];
  try {
    keys = pageKeys(local);
  } catch {
    return;
  }
  const removeOld = () => {
    for (const key of keys) {
      try {
        local.removeItem(key);
      } catch {
        // Left for the next start.
      }
    }
  };
  if (host.snapshot.moved) {
    removeOld();
    return;
  }
  const moved: string[] = [];
  for (const key of keys) {
    if (storage.read(key) !== null) continue;
    let text: string | null = null;
    try {
      text = local.getItem(key);
    } catch {
      continue;
    }
    if (text === null) continue;
    storage.write(key, text);
    moved.push(key);
  }
  void storage.settled().then(async () => {
    // Until every key is in the host's files, local storage keeps them and the next start
    // moves again.
    if (!moved.every((key) => storage.isStored(key))) return;
    try {
      await host.bridge.storeMoved();
    } catch {
      return;
    }
    removeOld();
  });
}

function hostHome(): Homes["host"] {
  const page = globalThis as {
    __TAVREL_HOST__?: Partial<HostKeyStore>;
    __TAVREL_STORE__?: unknown;
  };
  const bridge = page.__TAVREL_HOST__;
  const snapshot = page.__TAVREL_STORE__ as KeySnapshot | undefined;
  const offered = ["storeWrite", "storePieces", "storeMoved", "storeCopy", "storeSplit"] as const;
  if (!bridge || offered.some((name) => typeof bridge[name] !== "function")) return null;
  if (!snapshot || typeof snapshot !== "object" || typeof snapshot.keys !== "object") return null;
  return { bridge: bridge as HostKeyStore, snapshot };
}

/**
 * The page's one storage, in the home it runs in. It is made when this module loads, before any
 * store starts; inside the host the move out of local storage runs then too.
 */
export const keyStorage: KeyStorage = createKeyStorage({
  local: localStorageOrNull,
  host: hostHome(),
});

export function useStorageProblem(): StorageProblem | null {
  return useSyncExternalStore(keyStorage.subscribeProblem, keyStorage.problem);
}
