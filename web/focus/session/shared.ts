// Small pieces shared by the focus overlay, its scenes and its keepsakes.

import type { CSSProperties } from "react";
import { keyStorage, storageKeys } from "../../planner";

export type FocusModeId = "flight" | "launch";
export type FocusMode = { id: FocusModeId; name: string; tagline: string; finishLabel: string };

// Order is the order of the picker's cards.
export const focusModes: readonly FocusMode[] = [
  {
    id: "flight",
    name: "航班",
    tagline: "选座、值机、撕存根，飞完这一程",
    finishLabel: "提前降落",
  },
  {
    id: "launch",
    name: "发射",
    tagline: "检查、倒计时、点火，专注一整个任务",
    finishLabel: "提前返航",
  },
];

/** Inline style with the custom properties the focus sheet reads. */
export type StyleVars = CSSProperties & Record<`--${string}`, string | number>;

export const focusModeKey = storageKeys.focusMode;
export const defaultTint = "#7D7BFF";

/** The flight that boarding produces. */
export type Flight = {
  dest: string;
  seat: string;
  intent: string;
  minutes: number;
  flightNo: string;
};

/** What the picker, the scenes and the keepsakes are drawn from. */
export type FocusProps = {
  progress: number;
  elapsedSec: number;
  remainingSec: number;
  paused: boolean;
  durationMin: number;
  title: string;
  subjectName: string;
  color: string;
  seed: string;
  startedAt: number;
  flight?: Flight;
};

/** The done stage adds the credited minutes and the end of the credited time. */
export type KeepsakeProps = FocusProps & { minutes: number; endedAt: number };

/** The run's clock as the launch page is told it. */
export type FocusClock = {
  startedAt: number;
  pausedTotal: number;
  pausedAt: number | null;
  rate: 1;
};

export function loadFocusMode(): FocusModeId {
  const stored = keyStorage.read(focusModeKey);
  return focusModes.find((m) => m.id === stored)?.id ?? "flight";
}

export function saveFocusMode(id: FocusModeId): void {
  keyStorage.write(focusModeKey, id);
}

export function focusModeById(id: FocusModeId): FocusMode {
  return focusModes.find((m) => m.id === id) ?? focusModes[0];
}

/** xmur3's mixing loop seeding mulberry32: the same text always gives the same draws. */
export function seededRandom(text: string): () => number {
  let h = (1779033703 ^ text.length) >>> 0;
  for (let i = 0; i < text.length; i++) {
    h = Math.imul(h ^ text.charCodeAt(i), 3432918353);
    h = ((h << 13) | (h >>> 19)) >>> 0;
  }
  let s = h;
  return () => {
    s = (s + 1831565813) >>> 0;
    let r = Math.imul(s ^ (s >>> 15), s | 1);
    r = (r + Math.imul(r ^ (r >>> 7), r | 61)) ^ r;
    return ((r ^ (r >>> 14)) >>> 0) / 4294967296;
  };
}

export function smoothstep(edge0: number, edge1: number, x: number): number {
  const t = Math.min(1, Math.max(0, (x - edge0) / (edge1 - edge0)));
  return t * t * (3 - 2 * t);
}

/** Whole minutes and seconds, rounded up; the minutes are not capped (125:00). */
export function formatCountdown(seconds: number): string {
  const s = Math.max(0, Math.ceil(seconds) || 0);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(Math.floor(s / 60))}:${two(s % 60)}`;
}

export function focusTint(subject: { color: string } | null | undefined): string {
  return subject?.color ?? defaultTint;
}
