// The sync engine's local-storage keys, behind a wrapper under which a failed read counts as
// absent and a failed write is ignored.

export const syncKeys = {
  gist: "tavrel.sync.gist",
  base: "tavrel.sync.base",
  last: "tavrel.sync.last",
  /** Where older versions kept the token in clear text; only read to move it. */
  legacyToken: "tavrel.sync.token",
} as const;

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export const syncStorage = {
  read(key: string): string | null {
    try {
      return storage()?.getItem(key) ?? null;
    } catch {
      return null;
    }
  },
  /** Writing null removes the key. */
  write(key: string, value: string | null): void {
    try {
      const store = storage();
      if (!store) return;
      if (value === null) store.removeItem(key);
      else store.setItem(key, value);
    } catch {
      // Storage full or unavailable: the value is simply not kept.
    }
  },
};

/** The stored gist id, or null when none (or an empty one) is stored. */
export function storedGistId(): string | null {
  const id = syncStorage.read(syncKeys.gist);
  return id ? id : null;
}
