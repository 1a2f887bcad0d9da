// The shell's protected storage: secrets (the GitHub token, the gateway
// token) kept by the host in the system's encrypted per-user store. Outside
// the host, where there is no such store, a secret lives in memory only, for
// the life of the page; it is never written to local storage.
import { hostBridge, invoke } from "./invoke";

/** Names of the secrets the page keeps. */
export const secretNames = {
  githubToken: "github-token",
  gatewayToken: "gateway-token",
} as const;

const memory = new Map<string, string>();

/** The stored secret, or null when none is stored. Rejects when the store fails. */
export function getSecret(name: string): Promise<string | null> {
  if (!hostBridge()) return Promise.resolve(memory.get(name) ?? null);
  return invoke<string | null>("plugin:secrets|get", { name }).then((value) => value ?? null);
}

/** Stores a secret (non-empty), replacing an earlier one of the same name. */
export function setSecret(name: string, value: string): Promise<void> {
  if (!hostBridge()) {
    memory.set(name, value);
    return Promise.resolve();
  }
  return invoke<null>("plugin:secrets|set", { name, value }).then(() => undefined);
}

/** Removes a secret; removing one that is not there is no failure. */
export function deleteSecret(name: string): Promise<void> {
  if (!hostBridge()) {
    memory.delete(name);
    return Promise.resolve();
  }
  return invoke<null>("plugin:secrets|delete", { name }).then(() => undefined);
}
