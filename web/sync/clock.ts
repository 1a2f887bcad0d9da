// Sync stamps on the server's time: this device's clock offset from GitHub's, learnt from the
// Date header of its answers, so that a device whose clock is off by an hour or by months still
// stamps and expires records as the others do. Until the first answer the offset is 0.
import { keyStorage, storageKeys } from "../planner";

function storedOffset(): number {
  const text = keyStorage.read(storageKeys.syncClock);
  const value = text === null ? NaN : Number(text);
  return Number.isFinite(value) ? Math.round(value) : 0;
}

let offset = 0;
let noted = false;

/** Takes up the offset this device stored last; started with the sync. */
export function startClock(): void {
  offset = storedOffset();
  noted = false;
}

/** The server's time as this device knows it: its own clock plus the last offset seen. */
export function serverNow(): number {
  return Date.now() + offset;
}

/**
 * Notes the Date header of an answer to a request sent at sentAt and answered at receivedAt
 * (both on this device's clock). The header has whole seconds and was written somewhere in
 * between, so the estimate takes the middle of both.
 */
export function noteServerDate(header: string | null, sentAt: number, receivedAt: number): void {
  if (!header) return;
  const date = Date.parse(header);
  if (!Number.isFinite(date)) return;
  offset = Math.round(date + 500 - (sentAt + receivedAt) / 2);
  noted = true;
}

/** Stores the offset learnt since the last call, for the next start. */
export function saveClockOffset(): void {
  if (!noted) return;
  noted = false;
  if (keyStorage.read(storageKeys.syncClock) !== String(offset)) {
    keyStorage.write(storageKeys.syncClock, String(offset));
  }
}
