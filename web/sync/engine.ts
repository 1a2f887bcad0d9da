// The gist sync engine: runs that read the gist file, merge it with the planner document, put
// the merge in place and write it back; connecting, the first-sync question, disconnecting,
// and the automatic triggers.
import { getData, isDataStored, keyStorage, replaceData, subscribeData } from "../planner";
import {
  buildSyncDoc,
  hasContent,
  mergeSyncDocs,
  parseSyncDoc,
  serializeSyncDoc,
  toPlannerData,
  type SyncDoc,
} from "./doc";
import {
  createSyncGist,
  findSyncGist,
  readSyncFile,
  SyncError,
  unreadableFileText,
  writeSyncFile,
} from "./github";
import { getSyncStatus, isSyncConnected, setSyncStatus } from "./status";
import { storedGistId, syncKeys } from "./storage";
import { forgetToken, heldToken, holdToken, tokenReady } from "./token";

export { isSyncConnected, setSyncStatus, useSyncStatus } from "./status";
export type { SyncPhase, SyncStatus } from "./status";
export { githubRequest } from "./github";

const changeDebounceMs = 3_000;
const periodicRunMs = 120_000;

// Every connect and disconnect starts a new generation. Work begun under an older one stores
// nothing, applies nothing and shows nothing, so an old account's run cannot leak into the new.
let generation = 0;
// The generation whose run, connect or first-sync answer holds the guard, or null.
let syncRunning: number | null = null;
let syncAgain = false;
let applyingSync = false;
let pendingRemote: { doc: SyncDoc; generation: number } | null = null;

interface RunContext {
  token: string;
  gistId: string;
  generation: number;
}

/** Thrown inside work of an old generation to end it without a trace. */
const stale = Symbol("stale sync work");

function ensureCurrent(ctx: RunContext): void {
  if (ctx.generation !== generation) throw stale;
}

function take(): number {
  syncRunning = generation;
  syncAgain = false;
  return generation;
}

function release(ctx: RunContext): void {
  if (syncRunning === ctx.generation) syncRunning = null;
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function readBase(): SyncDoc | null {
  const text = keyStorage.read(syncKeys.base);
  if (!text) return null;
  try {
    return parseSyncDoc(text);
  } catch {
    return null;
  }
}

/** The canonical text of a pass's result: what the base and the gist hold once it is done. */
type PassResult = { text: string } | "needsChoice";

/** Shown when the planner document could not be written to local storage. */
export const localSaveFailedText = "本机存储空间不足，同步来的内容没能保存";

function storeBase(text: string): void {
  // A base must never hold records that the stored planner lacks: after a reload they would
  // read as deletions made here. So the document is written (again) first, or the pass stops.
  if (!isDataStored()) {
    applyingSync = true;
    try {
      replaceData(getData());
    } finally {
      applyingSync = false;
    }
    if (!isDataStored()) throw new SyncError(localSaveFailedText);
  }
  keyStorage.write(syncKeys.base, text);
}

function applySyncDoc(doc: SyncDoc): void {
  applyingSync = true;
  try {
    replaceData(toPlannerData(doc, getData().settings));
  } finally {
    applyingSync = false;
  }
}

function markSynced(ctx: RunContext, text: string): void {
  ensureCurrent(ctx);
  storeBase(text);
  const now = Date.now();
  keyStorage.write(syncKeys.last, String(now));
  setSyncStatus({ phase: "idle", error: null, lastSync: now });
}

/** One pass of a run: its result, or "needsChoice" when the first-sync question stops it. */
async function pass(ctx: RunContext): Promise<PassResult> {
  ensureCurrent(ctx);
  syncAgain = false;
  const base = readBase();
  const remoteText = await readSyncFile(ctx.token, ctx.gistId);
  ensureCurrent(ctx);

  if (remoteText === null) {
    const text = serializeSyncDoc(buildSyncDoc(getData(), base));
    await writeSyncFile(ctx.token, ctx.gistId, text);
    ensureCurrent(ctx);
    storeBase(text);
    return { text };
  }

  let remote: SyncDoc;
  try {
    remote = parseSyncDoc(remoteText);
  } catch {
    throw new SyncError(unreadableFileText);
  }
  if (!base && hasContent(remote)) {
    pendingRemote = { doc: remote, generation: ctx.generation };
    setSyncStatus({ phase: "needsChoice", error: null });
    return "needsChoice";
  }

  // Read the planner only now, so changes made while the file downloaded are part of the pass.
  const local = buildSyncDoc(getData(), base);
  const merged = mergeSyncDocs(local, remote);
  const text = serializeSyncDoc(merged);
  if (text !== serializeSyncDoc(local)) applySyncDoc(merged);
  // The merge is this device's state from here on: kept as the base even if the upload below
  // fails, so that the next pass does not take what it just received for local changes.
  storeBase(text);
  if (text !== serializeSyncDoc(remote)) {
    await writeSyncFile(ctx.token, ctx.gistId, text);
    ensureCurrent(ctx);
  }
  return { text };
}

/** Runs the first step, then one more pass while requests came in, then marks success. */
async function carryOut(ctx: RunContext, first: () => Promise<PassResult>): Promise<void> {
  try {
    setSyncStatus({ phase: "syncing", error: null });
    let result = await first();
    while (result !== "needsChoice" && syncAgain) result = await pass(ctx);
    if (result !== "needsChoice") markSynced(ctx, result.text);
  } catch (error) {
    if (error === stale || ctx.generation !== generation) return;
    setSyncStatus({ phase: "failed", error: messageOf(error) });
  }
}

/** One sync run; never fails (a failure ends in phase "failed"). */
export async function syncNow(): Promise<void> {
  await tokenReady();
  const token = heldToken();
  const gistId = storedGistId();
  if (!token || !gistId || getSyncStatus().phase === "needsChoice") return;
  if (syncRunning !== null) {
    syncAgain = true;
    return;
  }
  const ctx: RunContext = { token, gistId, generation: take() };
  try {
    await carryOut(ctx, () => pass(ctx));
  } finally {
    release(ctx);
  }
}

/** Connects this device with a pasted token: finds the sync gist or creates it. */
export async function connectSync(text: string): Promise<void> {
  const token = text.trim();
  if (!token) return;
  generation++;
  pendingRemote = null;
  const ctx: RunContext = { token, gistId: "", generation: take() };
  setSyncStatus({ phase: "syncing", error: null });
  try {
    await tokenReady();
    ensureCurrent(ctx);
    const found = await findSyncGist(token);
    ensureCurrent(ctx);
    await holdToken(token);
    ensureCurrent(ctx);
    if (found) {
      keyStorage.write(syncKeys.gist, found);
      keyStorage.write(syncKeys.base, null);
      ctx.gistId = found;
      setSyncStatus({ phase: "idle", error: null });
      // With no base, this run asks the first-sync question when the gist has content.
      await carryOut(ctx, () => pass(ctx));
      return;
    }
    const text = serializeSyncDoc(buildSyncDoc(getData(), null));
    const id = await createSyncGist(token, text);
    ensureCurrent(ctx);
    keyStorage.write(syncKeys.gist, id);
    ctx.gistId = id;
    markSynced(ctx, text);
  } catch (error) {
    if (error === stale || ctx.generation !== generation) return;
    keyStorage.write(syncKeys.gist, null);
    setSyncStatus({ phase: "failed", error: messageOf(error) });
    await forgetToken();
  } finally {
    release(ctx);
  }
}

/**
 * Answers the first-sync question: true puts the gist's records in place of this device's,
 * false merges both, this device winning where both hold a record.
 */
export async function resolveFirstSync(useRemote: boolean): Promise<void> {
  const token = heldToken();
  const gistId = storedGistId();
  const waiting = pendingRemote;
  if (!waiting || waiting.generation !== generation || !token || !gistId || syncRunning !== null) {
    return;
  }
  pendingRemote = null;
  const ctx: RunContext = { token, gistId, generation: take() };
  const remote = waiting.doc;
  try {
    await carryOut(ctx, async () => {
      const result = useRemote ? remote : mergeSyncDocs(buildSyncDoc(getData(), null), remote);
      applySyncDoc(result);
      const text = serializeSyncDoc(result);
      storeBase(text);
      if (text !== serializeSyncDoc(remote)) {
        await writeSyncFile(ctx.token, ctx.gistId, text);
        ensureCurrent(ctx);
      }
      return { text };
    });
  } finally {
    release(ctx);
  }
}

/** Forgets the connection; the planner document and the last sync time stay. */
export async function disconnectSync(): Promise<void> {
  generation++;
  syncRunning = null;
  syncAgain = false;
  pendingRemote = null;
  keyStorage.write(syncKeys.gist, null);
  keyStorage.write(syncKeys.base, null);
  setSyncStatus({ phase: "off", error: null });
  await forgetToken();
}

/**
 * Runs at once, 3 s after the last change of the planner document, every 120 s and whenever
 * the window gains focus. Returns the function that removes all four.
 */
export function startAutoSync(): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const unsubscribe = subscribeData(() => {
    // The engine's own replaceData must not schedule another run.
    if (applyingSync || !isSyncConnected()) return;
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      void syncNow();
    }, changeDebounceMs);
  });
  const interval = setInterval(() => void syncNow(), periodicRunMs);
  const onFocus = () => void syncNow();
  window.addEventListener("focus", onFocus);
  void syncNow();
  return () => {
    unsubscribe();
    clearInterval(interval);
    if (timer !== null) clearTimeout(timer);
    timer = null;
    window.removeEventListener("focus", onFocus);
  };
}
