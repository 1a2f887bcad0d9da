// The sync status store: one value for the page, replaced whole, read by views through a hook.
import { useSyncExternalStore } from "react";
import { keyStorage } from "../planner";
import { storedGistId, syncKeys } from "./storage";
import { heldToken, tokenReady } from "./token";

export type SyncPhase = "off" | "idle" | "syncing" | "needsChoice" | "failed";

export interface SyncStatus {
  phase: SyncPhase;
  /** The failure text of the last run, connect or first-sync answer; null except in "failed". */
  error: string | null;
  /** Epoch milliseconds of the last success. */
  lastSync: number | null;
}

type Listener = () => void;

/** Connected: a token is held and a gist id is stored, both non-empty. */
export function isSyncConnected(): boolean {
  return Boolean(heldToken()) && storedGistId() !== null;
}

function storedLastSync(): number | null {
  const text = keyStorage.read(syncKeys.last);
  const value = text === null ? NaN : Number(text);
  return Number.isFinite(value) && value !== 0 ? value : null;
}

const listeners = new Set<Listener>();
// Until the token has been read, a stored gist id stands for a connection.
let status: SyncStatus = {
  phase: storedGistId() !== null ? "idle" : "off",
  error: null,
  lastSync: storedLastSync(),
};

void tokenReady().then(() => {
  if (status.phase === "idle" && !isSyncConnected()) setSyncStatus({ phase: "off" });
});

export function getSyncStatus(): SyncStatus {
  return status;
}

/** Merges the given members into a new status and tells every listener. */
export function setSyncStatus(change: Partial<SyncStatus>): void {
  status = { ...status, ...change };
  for (const listener of [...listeners]) listener();
}

export function subscribeSyncStatus(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useSyncStatus(): SyncStatus {
  return useSyncExternalStore(subscribeSyncStatus, getSyncStatus);
}
