// Local wall-clock times as epoch ms, for fixtures. The suite runs in a zone
// with daylight saving, so these are always built from local parts.

/** The day most fixtures sit on: a Wednesday. */
export const fixtureDay = "2025-03-12";

/**
 * A local time as epoch ms, written either as a clock on a day,
 * `at("09:30")` or `at("09:30", "2025-03-10", 15)`, or from its parts,
 * `at(2025, 3, 30, 2, 30)` (months count from 1).
 */
export function at(clock: string, day?: string, seconds?: number): number;
export function at(
  year: number,
  month: number,
  day: number,
  hours?: number,
  minutes?: number,
  seconds?: number,
): number;
export function at(
  first: string | number,
  second?: string | number,
  third?: number,
  hours = 0,
  minutes = 0,
  seconds = 0,
): number {
  if (typeof first === "number") {
    return new Date(first, Number(second) - 1, third ?? 1, hours, minutes, seconds).getTime();
  }
  const [y, mo, d] = String(second ?? fixtureDay)
    .split("-")
    .map(Number);
  const [h, mi] = first.split(":").map(Number);
  return new Date(y, mo - 1, d, h, mi, third ?? 0).getTime();
}
