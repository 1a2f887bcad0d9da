// The merge bases and the gist id that sync keeps in the page's one storage.
import { keyStorage, storageKeys } from "../planner";

/** The stored gist id, or null when none (or an empty one) is stored. */
export function storedGistId(): string | null {
  const id = keyStorage.read(storageKeys.syncGist);
  return id ? id : null;
}

/** The merge bases kept through a disconnect: gist id to the base's text. */
function keptBases(): Map<string, string> {
  const kept = new Map<string, string>();
  try {
    const value: unknown = JSON.parse(keyStorage.read(storageKeys.syncKept) ?? "{}");
    if (value && typeof value === "object" && !Array.isArray(value)) {
      for (const [id, text] of Object.entries(value)) {
        if (typeof text === "string") kept.set(id, text);
      }
    }
  } catch {
    // Unreadable: nothing kept.
  }
  return kept;
}

function writeKeptBases(kept: Map<string, string>): void {
  keyStorage.write(
    storageKeys.syncKept,
    kept.size ? JSON.stringify(Object.fromEntries(kept)) : null,
  );
}

/** The base this device last agreed on with the gist before it disconnected, or null. */
export function keptBase(gistId: string): string | null {
  return keptBases().get(gistId) ?? null;
}

/** Keeps (a text) or forgets (null) the base of a gist for the next connect. */
export function keepBase(gistId: string, text: string | null): void {
  // Every successful run forgets its gist's kept base: skip the parse when there is none.
  const stored = keyStorage.read(storageKeys.syncKept);
  if (text === null && !stored?.includes(JSON.stringify(gistId))) return;
  const kept = keptBases();
  if (text === null && !kept.has(gistId)) return;
  if (text === null) kept.delete(gistId);
  else kept.set(gistId, text);
  writeKeptBases(kept);
}
