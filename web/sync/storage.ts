// The sync engine's stored keys, kept by the page's one storage module.
import { keyStorage, storageKeys } from "../planner";

export const syncKeys = {
  gist: storageKeys.syncGist,
  base: storageKeys.syncBase,
  last: storageKeys.syncLast,
  /** Where older versions kept the token in clear text; only read to move it. */
  legacyToken: storageKeys.syncLegacyToken,
} as const;

/** The stored gist id, or null when none (or an empty one) is stored. */
export function storedGistId(): string | null {
  const id = keyStorage.read(syncKeys.gist);
  return id ? id : null;
}
