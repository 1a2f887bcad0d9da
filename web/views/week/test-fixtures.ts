// Records for the statistics tests, on a Wednesday in Berlin.
import { emptyData, type PlannerData, type Session } from "../../planner";

/** Local wall-clock time as epoch ms (default Wednesday 2025-03-12). */
export const at = (clock: string, day = "2025-03-12") => new Date(`${day}T${clock}:00`).getTime();
export const now = at("10:00");

let serial = 0;
export const session = (
  start: number,
  minutes: number,
  subjectId: string | null = null,
): Session => ({
  id: `s${++serial}`,
  title: "练习",
  start,
  end: start + minutes * 60_000,
  subjectId,
  itemId: null,
});
export const doc = (over: Partial<PlannerData> = {}): PlannerData => ({ ...emptyData(), ...over });
