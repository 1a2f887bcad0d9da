// The gist sync engine: runs that read the gist file, merge it with the planner document, put
// the merge in place and write it back; connecting, the first-sync question, disconnecting,
// and the automatic triggers.
import {
  errorText,
  getData,
  isDataStored,
  keyStorage,
  storageKeys,
  replaceData,
  subscribeData,
  type PlannerData,
} from "../planner";
import { noteServerDate, saveClockOffset, serverNow, startClock } from "./clock";
import {
  boundFutureStamps,
  buildSyncDoc,
  hasContent,
  mergeSyncDocs,
  NewerSchemaError,
  parseSyncDoc,
  serializeSyncDoc,
  toPlannerData,
  type SyncDoc,
} from "./doc";
import {
  createSyncGist,
  FileTooLargeError,
  findSyncGist,
  onServerDate,
  RateLimitError,
  readSyncFile,
  syncFileLimitBytes,
  SyncError,
  unreadableFileText,
  writeSyncFile,
} from "./github";
import { getSyncStatus, isSyncConnected, setSyncStatus, startSyncStatus } from "./status";
import { keepBase, keptBase, storedGistId } from "./storage";
import { forgetToken, heldToken, holdToken, startToken, tokenReady } from "./token";

export { isSyncConnected, setSyncStatus, useSyncStatus } from "./status";
export type { SyncPhase, SyncStatus } from "./status";
export { githubRequest } from "./github";

const changeDebounceMs = 3_000;
const periodicRunMs = 120_000;
/** How long automatic runs wait after a limit that did not say until when. */
const unsaidLimitWaitMs = 60_000;

// Every connect and disconnect starts a new generation. Work begun under an older one stores
// nothing, applies nothing and shows nothing, so an old account's run cannot leak into the new.
let generation = 0;
// The generation whose run, connect or first-sync answer holds the guard, or null.
let syncRunning: number | null = null;
let syncAgain = false;
let applyingSync = false;
let pendingRemote: { doc: SyncDoc; generation: number; futureStamps: number } | null = null;
// Until then GitHub asked not to be called: automatic runs wait, a run the user asks for goes.
let limitedUntil = 0;

interface RunContext {
  token: string;
  gistId: string;
  generation: number;
  /** The base text this run has stored, so that its success need not store it again. */
  storedBase?: string;
  /** Entries of the last pass's gist file stamped too far ahead. */
  futureStamps?: number;
}

/** Shown for a gist file that a newer version wrote. */
export const newerFileText =
  "云端的同步文件来自更新版本的 Tavrel，这个版本读不懂它。请先把这台设备上的 Tavrel 更新到最新版本";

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

function showFailure(error: unknown): void {
  if (error instanceof RateLimitError) {
    limitedUntil = error.until ?? Date.now() + unsaidLimitWaitMs;
  }
  setSyncStatus({ phase: "failed", error: errorText(error) });
}

/** A stored base text as a document, its stamps bounded; unreadable counts as none. */
function baseOf(text: string | null, now: number): SyncDoc | null {
  if (!text) return null;
  try {
    return boundFutureStamps(parseSyncDoc(text), now).doc;
  } catch {
    return null;
  }
}

/** UTF-8 length of a text, stopping once it is past limit. */
function exceedsBytes(text: string, limit: number): boolean {
  if (text.length > limit) return true;
  if (text.length * 3 <= limit) return false;
  let bytes = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    // A surrogate pair is two units and four bytes: two for each unit.
    bytes += code < 0x80 ? 1 : code < 0x800 || (code >= 0xd800 && code < 0xe000) ? 2 : 3;
    if (bytes > limit) return true;
  }
  return false;
}

/** Fails before anything changes when text is too big for the gist to give back whole. */
function checkWritable(text: string): void {
  if (exceedsBytes(text, syncFileLimitBytes)) throw new FileTooLargeError(true);
}

/** The gist file as a document, with its stamps bounded and their count noted in ctx. */
function readRemote(
  ctx: RunContext,
  text: string,
  now: number,
): { doc: SyncDoc; canonical: string | null } {
  if (exceedsBytes(text, syncFileLimitBytes)) throw new FileTooLargeError();
  let parsed: SyncDoc;
  try {
    parsed = parseSyncDoc(text);
  } catch (error) {
    if (error instanceof NewerSchemaError) throw new SyncError(newerFileText);
    throw new SyncError(unreadableFileText);
  }
  const bounded = boundFutureStamps(parsed, now);
  ctx.futureStamps = bounded.count;
  // The canonical text of what the gist holds, to tell whether it must be written; null when
  // bounded stamps changed it, so that the bounded ones replace it.
  return { doc: bounded.doc, canonical: bounded.count ? null : serializeSyncDoc(parsed) };
}

/** The canonical text of a pass's result: what the base and the gist hold once it is done. */
type PassResult = { text: string } | "needsChoice";

/** Shown when storage (the host's files, or local storage) refused the merged document or its base. */
export const localSaveFailedText = "本机存储空间不足，同步来的内容没能保存";

function replaceQuietly(data: PlannerData): void {
  applyingSync = true;
  try {
    replaceData(data);
  } finally {
    applyingSync = false;
  }
}

/** Whether the document and then the base are stored; false when storage refused either. */
function storeBase(text: string): boolean {
  // A base must never hold records that the stored planner lacks: after a reload they would
  // read as deletions made here. So the document is written (again) first.
  if (!isDataStored()) {
    replaceQuietly(getData());
    if (!isDataStored()) return false;
  }
  keyStorage.write(storageKeys.syncBase, text);
  return keyStorage.isStored(storageKeys.syncBase);
}

/**
 * Puts a pass's result in place (doc, when the planner must change) and keeps its text as the
 * base. When storage refuses either, the planner and the base go back to what they were, so
 * that the stored pair still agrees, and the pass fails before anything is uploaded.
 */
function keepResult(
  ctx: RunContext,
  doc: SyncDoc | null,
  text: string,
  baseText: string | null,
): void {
  const before = getData();
  if (doc) replaceQuietly(toPlannerData(doc, before.settings));
  if (storeBase(text)) {
    ctx.storedBase = text;
    return;
  }
  ctx.storedBase = undefined;
  if (doc) replaceQuietly(before);
  keyStorage.write(storageKeys.syncBase, baseText);
  throw new SyncError(localSaveFailedText);
}

function markSynced(ctx: RunContext, text: string): void {
  ensureCurrent(ctx);
  // The last pass stored this very text already: the largest key is not written twice.
  if (ctx.storedBase !== text && !storeBase(text)) throw new SyncError(localSaveFailedText);
  // The gist's base is in place again: one kept through a disconnect has done its work.
  keepBase(ctx.gistId, null);
  const now = Date.now();
  keyStorage.write(storageKeys.syncLast, String(now));
  // GitHub took the calls, so whatever wait it asked for is over.
  limitedUntil = 0;
  setSyncStatus({ phase: "idle", error: null, lastSync: now, futureStamps: ctx.futureStamps ?? 0 });
}

/** One pass of a run: its result, or "needsChoice" when the first-sync question stops it. */
async function pass(ctx: RunContext): Promise<PassResult> {
  ensureCurrent(ctx);
  syncAgain = false;
  const baseText = keyStorage.read(storageKeys.syncBase);
  const remoteText = await readSyncFile(ctx.token, ctx.gistId);
  ensureCurrent(ctx);
  // Taken after the answer, whose Date header has just set the clock.
  const now = serverNow();
  const base = baseOf(baseText, now);

  if (remoteText === null) {
    const text = serializeSyncDoc(buildSyncDoc(getData(), base, now));
    checkWritable(text);
    keepResult(ctx, null, text, baseText);
    await writeSyncFile(ctx.token, ctx.gistId, text);
    ensureCurrent(ctx);
    return { text };
  }

  const remote = readRemote(ctx, remoteText, now);
  if (!base && hasContent(remote.doc)) {
    pendingRemote = {
      doc: remote.doc,
      generation: ctx.generation,
      futureStamps: ctx.futureStamps ?? 0,
    };
    setSyncStatus({ phase: "needsChoice", error: null });
    return "needsChoice";
  }

  // Read the planner only now, so changes made while the file downloaded are part of the pass.
  const local = buildSyncDoc(getData(), base, now);
  const merged = mergeSyncDocs(local, remote.doc, now);
  const text = serializeSyncDoc(merged);
  // The merge is this device's state from here on: kept as the base even if the upload below
  // fails, so that the next pass does not take what it just received for local changes.
  if (text !== remote.canonical) checkWritable(text);
  keepResult(ctx, text !== serializeSyncDoc(local) ? merged : null, text, baseText);
  if (text !== remote.canonical) {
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
    showFailure(error);
  } finally {
    saveClockOffset();
  }
}

/**
 * One sync run; never fails (a failure ends in phase "failed"). A run that is not asked for by
 * the user waits while GitHub asks to. With a token held but no gist id, a connect that a rate
 * limit stopped is carried on.
 */
export async function syncNow({ byUser = false }: { byUser?: boolean } = {}): Promise<void> {
  await tokenReady();
  const token = heldToken();
  const gistId = storedGistId();
  if (!token || getSyncStatus().phase === "needsChoice") return;
  if (!byUser && Date.now() < limitedUntil) return;
  if (syncRunning !== null) {
    syncAgain = true;
    return;
  }
  const ctx: RunContext = { token, gistId: gistId ?? "", generation: take() };
  try {
    if (gistId) await carryOut(ctx, () => pass(ctx));
    else await connecting(ctx);
  } finally {
    release(ctx);
  }
}

/** Finds the sync gist with the context's token, or creates it; then holds the token. */
async function connecting(ctx: RunContext): Promise<void> {
  const { token } = ctx;
  setSyncStatus({ phase: "syncing", error: null });
  try {
    await tokenReady();
    ensureCurrent(ctx);
    const found = await findSyncGist(token);
    ensureCurrent(ctx);
    await holdToken(token);
    ensureCurrent(ctx);
    if (found) {
      keyStorage.write(storageKeys.syncGist, found);
      keyStorage.write(storageKeys.syncBase, null);
      ctx.gistId = found;
      setSyncStatus({ phase: "idle", error: null });
      // With no base, this run asks the first-sync question when the gist has content.
      await carryOut(ctx, () => pass(ctx));
      return;
    }
    const text = serializeSyncDoc(buildSyncDoc(getData(), null, serverNow()));
    checkWritable(text);
    const id = await createSyncGist(token, text);
    ensureCurrent(ctx);
    keyStorage.write(storageKeys.syncGist, id);
    ctx.gistId = id;
    markSynced(ctx, text);
  } catch (error) {
    if (error === stale || ctx.generation !== generation) return;
    keyStorage.write(storageKeys.syncGist, null);
    showFailure(error);
    saveClockOffset();
    // A limit says nothing against the token: it is kept, and the connect carried on later.
    if (error instanceof RateLimitError) await holdToken(token).catch(() => forgetToken());
    else await forgetToken();
  }
}

/** Connects this device with a pasted token: finds the sync gist or creates it. */
export async function connectSync(text: string): Promise<void> {
  const token = text.trim();
  if (!token) return;
  generation++;
  pendingRemote = null;
  const ctx: RunContext = { token, gistId: "", generation: take() };
  try {
    await connecting(ctx);
  } finally {
    release(ctx);
  }
}

/**
 * Answers the first-sync question: true puts the gist's records in place of this device's,
 * false merges both. A merge takes the base this device kept when it last disconnected from
 * the same gist: records unchanged here since then keep their stamps and lose to newer remote
 * ones; everything else of this device wins where both hold a record.
 */
export async function resolveFirstSync(useRemote: boolean): Promise<void> {
  const token = heldToken();
  const gistId = storedGistId();
  const waiting = pendingRemote;
  if (!waiting || waiting.generation !== generation || !token || !gistId || syncRunning !== null) {
    return;
  }
  pendingRemote = null;
  const ctx: RunContext = {
    token,
    gistId,
    generation: take(),
    futureStamps: waiting.futureStamps,
  };
  const remote = waiting.doc;
  try {
    await carryOut(ctx, async () => {
      const now = serverNow();
      const baseText = keyStorage.read(storageKeys.syncBase);
      const result = useRemote
        ? remote
        : mergeSyncDocs(buildSyncDoc(getData(), baseOf(keptBase(gistId), now), now), remote, now);
      const text = serializeSyncDoc(result);
      const upload = text !== serializeSyncDoc(remote);
      if (upload) checkWritable(text);
      keepResult(ctx, result, text, baseText);
      if (upload) {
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
  limitedUntil = 0;
  syncRunning = null;
  syncAgain = false;
  pendingRemote = null;
  // The base stays with its gist, for a reconnect that merges both sides. It moves once its
  // old key is gone, so that the move never needs room for two copies.
  const gistId = storedGistId();
  const base = keyStorage.read(storageKeys.syncBase);
  keyStorage.write(storageKeys.syncGist, null);
  keyStorage.write(storageKeys.syncBase, null);
  if (gistId && base) keepBase(gistId, base);
  setSyncStatus({ phase: "off", error: null, futureStamps: 0 });
  await forgetToken();
}

/**
 * Reads the stored clock offset, token and connection into the sync status. The app calls it
 * once, before it renders; the runs start later, with startAutoSync.
 */
export function startSync(): void {
  onServerDate(noteServerDate);
  startClock();
  startToken();
  startSyncStatus();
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
