// The GitHub token: kept in the system's protected storage, held in memory so that the
// connection test can be synchronous. It is never written to local storage, shown or logged.
import { deleteSecret, getSecret, secretNames, setSecret } from "../shell/secrets";
import { keyStorage, storageKeys } from "../planner";

let held: string | null = null;
// Set once connect or disconnect has decided, so that a slow first read cannot undo them.
let decided = false;
// Counts holds and forgets; only the latest one decides what is held.
let change = 0;

async function load(): Promise<void> {
  // Older versions kept the token in clear text. It leaves local storage once its move has
  // been tried, whatever the outcome: a secret must not stay in clear text because protected
  // storage was locked. Held for this page either way; if the move failed, the user connects
  // again after the next start.
  const raw = keyStorage.read(storageKeys.syncLegacyToken);
  const legacy = raw?.trim();
  if (raw !== null) {
    if (legacy && !decided) held = legacy;
    try {
      if (legacy) await setSecret(secretNames.githubToken, legacy);
    } catch {
      // Nothing more to try: the clear text goes all the same.
    }
    keyStorage.write(storageKeys.syncLegacyToken, null);
    if (legacy) return;
  }
  try {
    const stored = await getSecret(secretNames.githubToken);
    if (!decided) held = stored ? stored : null;
  } catch {
    // Protected storage unreadable: not connected until the user connects again.
  }
}

let loaded: Promise<void> = Promise.resolve();

/** Reads the stored token (moving an old clear-text one first); started with the sync. */
export function startToken(): void {
  loaded = load();
}

/** Resolves once the stored token has been read (or found missing). */
export function tokenReady(): Promise<void> {
  return loaded;
}

/** The token held for this page, or null. */
export function heldToken(): string | null {
  return held;
}

/** Stores the token in protected storage and holds it; rejects when storing fails. */
export async function holdToken(token: string): Promise<void> {
  decided = true;
  const mine = ++change;
  await setSecret(secretNames.githubToken, token);
  if (mine === change) {
    held = token;
  } else if (held === null) {
    // Forgotten while the write was under way: make sure the removal has the last word.
    await deleteSecret(secretNames.githubToken).catch(() => undefined);
  }
}

/** Forgets the token at once and removes it from protected storage. */
export async function forgetToken(): Promise<void> {
  decided = true;
  change++;
  held = null;
  try {
    // A clear-text token still being moved at start would otherwise land after the removal.
    await loaded;
    await deleteSecret(secretNames.githubToken);
  } catch {
    // Not connected any more either way; the stale secret is overwritten by the next connect.
  }
}
