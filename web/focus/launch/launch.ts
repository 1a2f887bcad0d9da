// The page's side of the launch content: the host's launch commands, the
// bundle description served on the tvlaunch scheme, the launch page's
// address and the sanitiser for what that page reports.
import { invoke } from "../../shell/invoke";
import { inShell } from "../../ui/platform";

/** The only accepted "protocol" of a bundle, and the tag of every message. */
export const launchProtocol = 1;

/** The launch bundle's "bundle.json" as the page accepts it. */
export type BundleInfo = { protocol: 1; version: string; minMinutes?: unknown } & Record<
  string,
  unknown
>;

/** The launch page's end-of-mission report, after sanitising. */
export type LaunchReport = {
  code: string;
  minutes: number;
  early: boolean;
  recovered: "none" | "booster" | "both";
  sats: string[];
  deployed: number;
  orbits: number;
  payload: string;
  patch: string;
};

export const recoveredLabels: Record<LaunchReport["recovered"], string> = {
  both: "两级均已回收",
  booster: "一级已回收",
  none: "未回收",
};

/** The scheme's base address for a page in the host with the given user agent. */
export function launchBaseFor(shell: boolean, userAgent: string): string | null {
  if (!shell) return null;
  return userAgent.includes("Windows") ? "http://tvlaunch.localhost/" : "tvlaunch://localhost/";
}

/** Base address of the launch scheme; null outside the host. */
export const launchBase: string | null = launchBaseFor(
  inShell,
  typeof navigator === "undefined" ? "" : navigator.userAgent,
);

/**
 * The origin the launch page's messages come from: the base without its
 * final slash. (URL.origin is "null" for a non-special scheme, so it is not used.)
 */
export function launchOriginOf(base: string): string {
  return base.replace(/\/+$/, "");
}

/** The height of the overlay's top bar, which lies over the launch page. */
const topBarPx = 64;

export type LaunchAddressInput = {
  minutes: number;
  title: string;
  subject: string;
  color: string;
  seed: string;
};

/** The launch page's frame address: base, "index.html" and a form-encoded query. */
export function launchAddress(base: string, input: LaunchAddressInput): string {
  const query = new URLSearchParams([
    ["embed", "1"],
    ["min", String(input.minutes)],
    ["title", input.title],
    ["subject", input.subject],
    ["color", input.color.replace("#", "")],
    ["seed", input.seed],
    ["top", String(topBarPx)],
  ]);
  // URLSearchParams leaves "*-._" and alphanumerics as they are, writes a
  // space as "+" and percent-escapes everything else as UTF-8.
  return `${base}index.html?${query.toString()}`;
}

/**
 * Calls one of the host's own commands without arguments. Answers its JSON
 * answer, or null outside the host and on any failure; never rejects.
 */
export async function invokeHostCommand(name: string): Promise<unknown> {
  if (!inShell) return null;
  try {
    const answer = await invoke<unknown>(name);
    return answer ?? null;
  } catch {
    return null;
  }
}

/** The launch bundle's state as the host reports it. */
export interface LaunchStatus {
  enabled: boolean;
  active: string | null;
  builtin: string | null;
  pending: string | null;
  busy: boolean;
  error: string | null;
  checked: boolean;
}

const textOrNull = (value: unknown) => value === null || typeof value === "string";

/** The host's answer when it has the status's shape, else null. */
function asStatus(value: unknown): LaunchStatus | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const s = value as Record<string, unknown>;
  const shaped =
    typeof s.enabled === "boolean" &&
    textOrNull(s.active) &&
    textOrNull(s.builtin) &&
    textOrNull(s.pending) &&
    typeof s.busy === "boolean" &&
    textOrNull(s.error) &&
    typeof s.checked === "boolean";
  return shaped ? (s as unknown as LaunchStatus) : null;
}

/** The host's launch status, or null outside the host or on any failure. */
export async function getLaunchStatus(): Promise<LaunchStatus | null> {
  return asStatus(await invokeHostCommand("launch_status"));
}

/** Runs the host's launch check and answers the status after it, or null. */
export async function checkLaunchContent(): Promise<LaunchStatus | null> {
  return asStatus(await invokeHostCommand("launch_check"));
}

/** What a rollback did: the version it disabled (or null), or the host's reason it could not. */
export interface RollbackOutcome {
  disabled: string | null;
  failure: string | null;
}

/**
 * Disables the current launch bundle. Answers the disabled version, null for both when there
 * was nothing to disable or the page runs outside the host, and the host's text when the
 * rollback failed, so that a rollback that did not happen is never taken for one that did.
 */
export async function rollbackLaunchContent(): Promise<RollbackOutcome> {
  if (!inShell) return { disabled: null, failure: null };
  try {
    const answer = await invoke<unknown>("launch_rollback");
    return { disabled: typeof answer === "string" ? answer : null, failure: null };
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    return { disabled: null, failure: text || "launch_rollback failed" };
  }
}

/** A "bundle.json" value the page accepts, or null. */
export function asBundleInfo(value: unknown): BundleInfo | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (record.protocol !== launchProtocol || typeof record.version !== "string") return null;
  return record as BundleInfo;
}

async function fetchBundleInfo(base: string): Promise<BundleInfo | null> {
  try {
    const response = await fetch(`${base}bundle.json`, { cache: "no-store" });
    if (!response.ok) return null;
    return asBundleInfo(await response.json());
  } catch {
    return null;
  }
}

// One request per page life: a bundle promoted later is seen after a reload.
let bundleInfo: Promise<BundleInfo | null> | null = null;

/** The active bundle's description, or null when there is none or it is invalid. */
export function loadBundleInfo(): Promise<BundleInfo | null> {
  if (!launchBase) return Promise.resolve(null);
  bundleInfo ??= fetchBundleInfo(launchBase);
  return bundleInfo;
}

/** The shortest item, in minutes, the bundle allows; null for no limit (a digit text counts). */
export function bundleMinMinutes(bundle: BundleInfo): number | null {
  const raw = bundle.minMinutes;
  if (typeof raw === "number" && Number.isFinite(raw)) return raw;
  if (typeof raw === "string" && /^\s*\d+(\.\d+)?\s*$/.test(raw)) return Number(raw);
  return null;
}

const patchPrefix = "data:image/png;base64,";
const patchLimit = 2_000_000;

const textOr = (value: unknown, cut: number): string =>
  typeof value === "string" ? value.slice(0, cut) : "";
const finiteOr0 = (value: unknown): number =>
  typeof value === "number" && Number.isFinite(value) ? value : 0;

/** The launch page's report made safe to draw; null when it is not an object at all. */
export function sanitizeReport(value: unknown): LaunchReport | null {
  if (!value || typeof value !== "object") return null;
  const sent = value as Record<string, unknown>;
  const recovered =
    sent.recovered === "both" || sent.recovered === "booster" ? sent.recovered : "none";
  const sats = Array.isArray(sent.sats)
    ? sent.sats.filter((s): s is string => typeof s === "string").slice(0, 8)
    : [];
  const patch =
    typeof sent.patch === "string" &&
    sent.patch.startsWith(patchPrefix) &&
    sent.patch.length < patchLimit
      ? sent.patch
      : "";
  return {
    code: textOr(sent.code, 16),
    minutes: finiteOr0(sent.minutes),
    early: sent.early === true,
    recovered,
    sats,
    deployed: finiteOr0(sent.deployed),
    orbits: finiteOr0(sent.orbits),
    payload: textOr(sent.payload, 60),
    patch,
  };
}
