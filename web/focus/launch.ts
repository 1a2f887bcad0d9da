// The page's side of the launch content. Launch mode is not built yet: there
// is no scheme base and no bundle description, so the picker shows the launch
// card as not installed. The names and shapes here are the ones the overlay uses.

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

/** Base address of the launch scheme; none until launch content is served. */
export const launchBase: string | null = null;

export function loadBundleInfo(): Promise<BundleInfo | null> {
  return Promise.resolve(null);
}

/** Disables the current launch bundle; answers the disabled version or null. */
export function rollbackLaunchContent(): Promise<string | null> {
  return Promise.resolve(null);
}

/** The shortest item, in minutes, the bundle allows; null for no limit (a digit text counts). */
export function bundleMinMinutes(bundle: BundleInfo): number | null {
  const raw = bundle.minMinutes;
  if (typeof raw === "number" && Number.isFinite(raw)) return raw;
  if (typeof raw === "string" && /^\s*\d+(\.\d+)?\s*$/.test(raw)) return Number(raw);
  return null;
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

/** The host's launch status, or null outside the host or on any failure. */
export function getLaunchStatus(): Promise<LaunchStatus | null> {
  return Promise.resolve(null);
}

/** Runs the host's launch check and answers the status after it, or null. */
export function checkLaunchContent(): Promise<LaunchStatus | null> {
  return Promise.resolve(null);
}
