// Lesson items generated from the terms' weekly timetables.
import type { Item, PlannerData, Subject, Term } from "./data";
import { localDate, pad2 } from "./time";

const lessonPrefix = "lesson-";
const datePattern = /^(\d{4})-(\d{2})-(\d{2})$/;

/** The fields of a lesson that generation owns; "id" and "done" belong to the item. */
export interface GeneratedLesson {
  title: string;
  note: string;
  start: number;
  duration: number;
  kind: "lesson";
  subjectId: string | null;
}

export function isLessonId(id: string): boolean {
  return id.startsWith(lessonPrefix);
}

/** Local midnight of a "YYYY-MM-DD" text (trimmed), or null. */
export function parseDate(text: string): number | null {
  const m = datePattern.exec(text.trim());
  if (!m) return null;
  return localDate(Number(m[1]), Number(m[2]) - 1, Number(m[3])).getTime();
}

/**
 * The local date as eight digits, year, month and day: the date part of a lesson's id (which
 * generateLessons writes from the Date it already holds, without a second Date).
 */
export function dateKey(t: number): string {
  const d = new Date(t);
  return `${d.getFullYear()}${pad2(d.getMonth() + 1)}${pad2(d.getDate())}`;
}

/** 1 for Monday up to 7 for Sunday. */
export function isoWeekday(t: number): number {
  return ((new Date(t).getDay() + 6) % 7) + 1;
}

function firstById<T extends { id: string }>(list: readonly T[]): Map<string, T> {
  const map = new Map<string, T>();
  for (const r of list) if (!map.has(r.id)) map.set(r.id, r);
  return map;
}

/** Every lesson of every term, by lesson id, in slot order and by date within a slot. */
export function generateLessons(data: PlannerData): Map<string, GeneratedLesson> {
  const terms: Map<string, Term> = firstById(data.terms);
  const subjects: Map<string, Subject> = firstById(data.subjects);
  const lessons = new Map<string, GeneratedLesson>();

  for (const slot of data.slots) {
    const term = terms.get(slot.termId);
    if (!term) continue;
    // A weekday or time that is not a number would never reach the term's end.
    if (!Number.isInteger(slot.weekday) || slot.weekday < 1 || slot.weekday > 7) continue;
    if (!Number.isFinite(slot.start) || !Number.isFinite(slot.end)) continue;
    const first = parseDate(term.startDate);
    const last = parseDate(term.endDate);
    if (first === null || last === null) continue;
    const subject = slot.subjectId ? subjects.get(slot.subjectId) : undefined;
    const title = slot.title !== "" ? slot.title : `${subject?.name ?? "课"} 上课`;
    const duration = Math.max(5, slot.end - slot.start);

    const firstDay = new Date(first);
    const year = firstDay.getFullYear();
    const month = firstDay.getMonth();
    let day = firstDay.getDate() + ((((slot.weekday - isoWeekday(first) + 7) % 7) + 7) % 7);
    // Each lesson's day and time are built from calendar fields, so lessons keep their
    // wall-clock time across daylight-saving changes.
    for (;;) {
      const date = localDate(year, month, day);
      if (date.getTime() > last) break;
      const id = `${lessonPrefix}${slot.id}-${date.getFullYear()}${pad2(date.getMonth() + 1)}${pad2(date.getDate())}`;
      date.setHours(0, slot.start, 0, 0);
      lessons.set(id, {
        title,
        note: slot.location,
        start: date.getTime(),
        duration,
        kind: "lesson",
        subjectId: slot.subjectId,
      });
      day += 7;
    }
  }
  return lessons;
}

function matches(item: Item, lesson: GeneratedLesson): boolean {
  return (
    item.title === lesson.title &&
    item.note === lesson.note &&
    item.start === lesson.start &&
    item.duration === lesson.duration &&
    item.kind === lesson.kind &&
    item.subjectId === lesson.subjectId
  );
}

/** The document with its lesson items in line with the timetable; the same value if nothing changed. */
export function reconcileLessons(data: PlannerData): PlannerData {
  const lessons = generateLessons(data);
  const seen = new Set<string>();
  const items: Item[] = [];
  let changed = false;

  for (const item of data.items) {
    if (!isLessonId(item.id)) {
      items.push(item);
      continue;
    }
    const lesson = lessons.get(item.id);
    if (!lesson) {
      changed = true;
      continue;
    }
    seen.add(item.id);
    if (matches(item, lesson)) {
      items.push(item);
    } else {
      items.push({ ...item, ...lesson });
      changed = true;
    }
  }

  for (const [id, lesson] of lessons) {
    if (seen.has(id)) continue;
    items.push({ id, done: false, ...lesson });
    changed = true;
  }

  return changed ? { ...data, items } : data;
}
