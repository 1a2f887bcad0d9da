import { useSyncExternalStore } from "react";

// Not built yet: sync is never connected, so the status stays "off".
export type SyncPhase = "off" | "idle" | "syncing" | "needsChoice" | "failed";

export interface SyncStatus {
  phase: SyncPhase;
  error: string | null;
  lastSync: number | null;
}

const status: SyncStatus = { phase: "off", error: null, lastSync: null };

export function useSyncStatus(): SyncStatus {
  return useSyncExternalStore(
    () => () => {},
    () => status,
  );
}
