// The sync status store: one value for the page, replaced whole, read by views through a hook.
import { createStore, keyStorage, storageKeys, useStore } from "../planner";
import { storedGistId } from "./storage";
import { heldToken, tokenReady } from "./token";

export type SyncPhase = "off" | "idle" | "syncing" | "needsChoice" | "failed";

export interface SyncStatus {
  phase: SyncPhase;
  /** The failure text of the last run, connect or first-sync answer; null except in "failed". */
  error: string | null;
  /** Epoch milliseconds of the last success. */
  lastSync: number | null;
  /** Entries of the last successful run stamped too far ahead of the server's time. */
  futureStamps: number;
}

type Listener = () => void;

/** Connected: a token is held and a gist id is stored, both non-empty. */
export function isSyncConnected(): boolean {
  return Boolean(heldToken()) && storedGistId() !== null;
}

function storedLastSync(): number | null {
  const text = keyStorage.read(storageKeys.syncLast);
  const value = text === null ? NaN : Number(text);
  return Number.isFinite(value) && value !== 0 ? value : null;
}

const status = createStore<SyncStatus>({
  phase: "off",
  error: null,
  lastSync: null,
  futureStamps: 0,
});

/** Reads the stored connection into the status; started with the sync, after the token's read. */
export function startSyncStatus(): void {
  // Until the token has been read, a stored gist id stands for a connection.
  setSyncStatus({
    phase: storedGistId() !== null ? "idle" : "off",
    error: null,
    lastSync: storedLastSync(),
    futureStamps: 0,
  });
  void tokenReady().then(() => {
    if (status.get().phase === "idle" && !isSyncConnected()) setSyncStatus({ phase: "off" });
  });
}

export function getSyncStatus(): SyncStatus {
  return status.get();
}

/** Merges the given members into a new status and tells every listener. */
export function setSyncStatus(change: Partial<SyncStatus>): void {
  status.set({ ...status.get(), ...change });
}

export function subscribeSyncStatus(listener: Listener): () => void {
  return status.subscribe(listener);
}

export function useSyncStatus(): SyncStatus {
  return useStore(status);
}
