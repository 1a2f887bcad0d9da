// Small documents for the Today page's tests.
import {
  emptyData,
  type Item,
  type PlannerData,
  type Quiz,
  type Session,
  type Subject,
} from "../../planner";

/** Local wall-clock time on a day (default Wednesday 2025-03-12) as epoch ms. */
export function at(clock: string, day = "2025-03-12", seconds = 0): number {
  const [y, mo, d] = day.split("-").map(Number);
  const [h, mi] = clock.split(":").map(Number);
  return new Date(y, mo - 1, d, h, mi, seconds).getTime();
}

let serial = 0;

export function item(over: Partial<Item> & { start: number }): Item {
  serial += 1;
  return {
    id: `item-${serial}`,
    title: `事 ${serial}`,
    note: "",
    duration: 30,
    kind: "focus",
    done: false,
    subjectId: null,
    ...over,
  };
}

export function subject(over: Partial<Subject> & { id: string }): Subject {
  return { name: over.id, color: "#FF9F0A", kind: "course", order: 0, ...over };
}

export function session(start: number, minutes: number, subjectId: string | null = null): Session {
  serial += 1;
  return {
    id: `session-${serial}`,
    title: "练习",
    start,
    end: start + minutes * 60_000,
    subjectId,
    itemId: null,
  };
}

export function quiz(over: Partial<Quiz> & { date: number }): Quiz {
  serial += 1;
  return {
    id: `quiz-${serial}`,
    title: `小测 ${serial}`,
    readiness: 0.5,
    subjectId: null,
    ...over,
  };
}

export function doc(over: Partial<PlannerData> = {}): PlannerData {
  return { ...emptyData(), ...over };
}
