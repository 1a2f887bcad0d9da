import { useSyncExternalStore } from "react";

// Not built yet: the update store stays "unsupported" and starts nothing.
export type UpdatePhase =
  | "unsupported"
  | "idle"
  | "checking"
  | "available"
  | "upToDate"
  | "downloading"
  | "ready"
  | "failed";

export interface UpdateState {
  phase: UpdatePhase;
  current: string | null;
  latest: string | null;
  notes: string | null;
  progress: number;
  error: string | null;
}

const state: UpdateState = {
  phase: "unsupported",
  current: null,
  latest: null,
  notes: null,
  progress: 0,
  error: null,
};

export function useUpdateState(): UpdateState {
  return useSyncExternalStore(
    () => () => {},
    () => state,
  );
}

export function startUpdateTimers(): () => void {
  return () => {};
}
