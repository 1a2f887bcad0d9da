// Small planner records for tests: each builder fills what a test does not care about.
import {
  emptyData,
  type Item,
  type PlannerData,
  type Quiz,
  type Session,
  type Slot,
  type Subject,
  type Term,
} from "../planner";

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

export function term(over: Partial<Term> = {}): Term {
  return {
    id: "t1",
    name: "秋季学期",
    startDate: "2025-09-01", // a Monday
    endDate: "2025-09-14",
    ...over,
  };
}

/** A Monday lesson from 08:00 to 09:35. */
export function slot(over: Partial<Slot> = {}): Slot {
  return {
    id: "s1",
    termId: "t1",
    subjectId: "math",
    title: "",
    weekday: 1,
    start: 8 * 60,
    end: 9 * 60 + 35,
    location: "A101",
    ...over,
  };
}

/** An empty planner document with `over` in place of whole fields. */
export function doc(over: Partial<PlannerData> = {}): PlannerData {
  return { ...emptyData(), ...over };
}
