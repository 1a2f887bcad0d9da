// The app-update store: automatic and manual checks through the shell's
// self-update service, then download, installation and restart.
import type { DownloadEvent, Update } from "./updater";
import { createStore, errorText, useStore } from "../../planner";
import { inShell } from "../../ui/platform";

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
  /** The app version the shell reports; set by every check that succeeds. */
  current: string | null;
  /** The version of the update found. */
  latest: string | null;
  /** The release notes of the update found. */
  notes: string | null;
  /** Downloaded share: received bytes over the announced length, 0 without one. */
  progress: number;
  /** The text of the last visible failure. */
  error: string | null;
}

/** First check after the app mounts, then one every 6 hours. */
export const firstCheckDelayMs = 8_000;
export const checkIntervalMs = 21_600_000;

type Listener = () => void;

const state = createStore<UpdateState>({
  phase: inShell ? "idle" : "unsupported",
  current: null,
  latest: null,
  notes: null,
  progress: 0,
  error: null,
});
// The update of the last check that found one; a later check that finds nothing keeps it.
let pendingUpdate: Update | null = null;

export function getUpdateState(): UpdateState {
  return state.get();
}

/** Merges the given members into a new state and tells every listener. */
export function setUpdateState(change: Partial<UpdateState>): void {
  state.set({ ...state.get(), ...change });
}

export function subscribeUpdateState(listener: Listener): () => void {
  return state.subscribe(listener);
}

export function useUpdateState(): UpdateState {
  return useStore(state);
}

/**
 * Asks the update feed for a newer version. Automatic checks are silent: they
 * never show a failure and go back to "idle" when nothing is found.
 */
export async function checkForUpdate(manual = false): Promise<void> {
  const { phase } = state.get();
  if (!inShell || phase === "unsupported") return;
  if (phase === "checking" || phase === "downloading") return;
  setUpdateState({ phase: "checking", error: null });
  try {
    // The shell's modules load only once a check needs them.
    const [app, updater] = await Promise.all([import("../../shell/app"), import("./updater")]);
    const current = await app.getVersion();
    const update = await updater.check();
    if (update) {
      pendingUpdate = update;
      setUpdateState({
        phase: "available",
        current,
        latest: update.version,
        notes: update.body ?? null,
      });
    } else {
      setUpdateState({
        phase: manual ? "upToDate" : "idle",
        current,
        latest: null,
        notes: null,
      });
    }
  } catch (failure) {
    setUpdateState(
      manual
        ? { phase: "failed", error: errorText(failure, { anyObject: true }) }
        : { phase: "idle", error: null },
    );
  }
}

/** Downloads and installs the update found, then restarts the program. */
export async function installUpdate(): Promise<void> {
  const update = pendingUpdate;
  if (!update) return;
  // One installation at a time: a second click must not start another download.
  const { phase } = state.get();
  if (phase === "downloading" || phase === "ready") return;
  setUpdateState({ phase: "downloading", progress: 0 });
  let total = 0;
  let received = 0;
  const onEvent = (event: DownloadEvent) => {
    if (event.event === "Started") {
      total = event.data?.contentLength ?? 0;
    } else if (event.event === "Progress") {
      received += event.data?.chunkLength ?? 0;
      setUpdateState({ progress: total > 0 ? received / total : 0 });
    }
  };
  try {
    await update.downloadAndInstall(onEvent);
    setUpdateState({ phase: "ready", progress: 1 });
    const process = await import("../../shell/process");
    await process.relaunch();
  } catch (failure) {
    setUpdateState({ phase: "failed", error: errorText(failure, { anyObject: true }) });
  }
}

/** Starts the automatic checks; returns the function that stops them. */
export function startUpdateTimers(): () => void {
  if (!inShell) return () => {};
  const first = setTimeout(() => void checkForUpdate(false), firstCheckDelayMs);
  const repeat = setInterval(() => void checkForUpdate(false), checkIntervalMs);
  return () => {
    clearTimeout(first);
    clearInterval(repeat);
  };
}
