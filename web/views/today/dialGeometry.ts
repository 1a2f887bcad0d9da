import type { DialArc } from "./model";

/** The dial's view box is 400 × 400 around (200, 200). */
export const dialCentre = 200;
export const dialRadii = {
  marks: 174,
  arcs: 148,
  arcWidth: 26,
  goal: 114,
  goalWidth: 5,
  handInner: 128,
  handOuter: 183,
} as const;

/** Degrees clockwise from the top, noon at 0°, for any (also negative or fractional) minute. */
export function dialAngle(minute: number): number {
  const m = (((minute - 720) % 1440) + 1440) % 1440;
  return (m / 1440) * 360;
}

export function dialPoint(minute: number, radius: number): { x: number; y: number } {
  const theta = ((dialAngle(minute) - 90) * Math.PI) / 180;
  return { x: dialCentre + radius * Math.cos(theta), y: dialCentre + radius * Math.sin(theta) };
}

/**
 * Degrees an arc covers. Sleep wraps past midnight, so bedtime equal to wake
 * is a whole ring. An item covers its real length only: a zero or negative
 * duration (possible in a synced record) covers nothing, and nothing covers
 * more than one turn.
 */
export function arcSweep(arc: Pick<DialArc, "key" | "start" | "end">): number {
  let length = arc.end - arc.start;
  if (!Number.isFinite(length)) return 0;
  if (arc.key === "sleep" && length <= 0) length += 1440;
  return (Math.min(Math.max(length, 0), 1440) / 1440) * 360;
}

/** Fraction of the goal ring to fill; a goal of 0 counts as one minute. */
export function goalFraction(focusMinutes: number, goal: number): number {
  return Math.min(1, Math.max(0, focusMinutes) / Math.max(goal, 1));
}

/** Path of a ring segment on `radius` from `startDeg` clockwise over `sweepDeg` (under 360). */
export function arcPath(startDeg: number, sweepDeg: number, radius: number): string {
  const at = (deg: number) => {
    const t = ((deg - 90) * Math.PI) / 180;
    return `${round(dialCentre + radius * Math.cos(t))} ${round(dialCentre + radius * Math.sin(t))}`;
  };
  const large = sweepDeg > 180 ? 1 : 0;
  return `M ${at(startDeg)} A ${radius} ${radius} 0 ${large} 1 ${at(startDeg + sweepDeg)}`;
}

function round(v: number): number {
  return Math.round(v * 1000) / 1000;
}
