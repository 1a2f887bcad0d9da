// The settings tiles' arithmetic.

export const goalStep = 30;
export const goalMin = 30;
export const goalMax = 720;

/** The goal one step down, from wherever it stands, never below the minimum. */
export function goalDown(goal: number): number {
  return Math.max(goalMin, goal - goalStep);
}

/** The goal one step up, from wherever it stands, never above the maximum. */
export function goalUp(goal: number): number {
  return Math.min(goalMax, goal + goalStep);
}

/** Hours from bedtime to wake; equal times mean a whole day. */
export function sleepHours(bedtime: number, wake: number): number {
  const h = (wake - bedtime) / 60;
  return h <= 0 ? h + 24 : h;
}
