// Rules of the terms editor: its edit copy, what may be saved, and how a new
// timetable row is filled in.
import {
  addDays,
  newId,
  subjectOf,
  toDateInput,
  type PlannerData,
  type Slot,
  type Term,
} from "../../planner";

/** Option labels for the weekday values 1 (Monday) to 7 (Sunday). */
export const weekdayLabels: readonly string[] = [
  "周一",
  "周二",
  "周三",
  "周四",
  "周五",
  "周六",
  "周日",
];

/** The local date `days` after today, as a term date text. */
export function localDateText(days = 0, now: number = Date.now()): string {
  return toDateInput(addDays(now, days));
}

/** Term date texts in the form the planner reads: four-digit year, month, day. */
const termDatePattern = /^\d{4}-\d{2}-\d{2}$/;

export interface TermDraft {
  name: string;
  startDate: string;
  endDate: string;
  rows: Slot[];
}

/** The editor's own copy of a term and its slots, made once when the sheet opens. */
export function termDraft(
  data: PlannerData,
  term: Term | null,
  now: number = Date.now(),
): TermDraft {
  if (!term) {
    return {
      name: "",
      startDate: localDateText(0, now),
      endDate: localDateText(105, now),
      rows: [],
    };
  }
  const rows = data.slots
    .filter((s) => s.termId === term.id)
    .map((s) => ({ ...s }))
    .sort((a, b) => a.weekday - b.weekday || a.start - b.start);
  return { name: term.name, startDate: term.startDate, endDate: term.endDate, rows };
}

/** The longest term the editor saves: a typo in a year must not mean thousands of lessons. */
export const maxTermWeeks = 53;
export const termTooLongText = `一个学期最长 ${maxTermWeeks} 周，请检查结束日期。`;

/** True when the dates span more than 53 weeks. */
export function isTermTooLong(startDate: string, endDate: string): boolean {
  const first = utcDay(startDate);
  const last = utcDay(endDate);
  return first !== null && last !== null && (last - first) / 86_400_000 > maxTermWeeks * 7;
}

/** Whether "保存" is allowed. */
export function isDraftValid(draft: TermDraft): boolean {
  return (
    draft.name.trim() !== "" &&
    // A date the planner cannot read would save a term that never gets a lesson.
    termDatePattern.test(draft.startDate) &&
    termDatePattern.test(draft.endDate) &&
    draft.startDate <= draft.endDate &&
    !isTermTooLong(draft.startDate, draft.endDate) &&
    draft.rows.every((row) => row.end > row.start)
  );
}

function utcDay(text: string): number | null {
  const m = /^(\d+)-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return null;
  return Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
}

/** Whole weeks between the two dates, rounded; 0 while either is missing. */
export function draftWeeks(startDate: string, endDate: string): number {
  const first = utcDay(startDate);
  const last = utcDay(endDate);
  if (first === null || last === null) return 0;
  // Both read on UTC's day scale, so a daylight-saving change cannot shift the count.
  const days = (last - first) / 86_400_000;
  return Math.max(0, Math.round(days / 7));
}

/** The row "+ 加一节课" appends: it follows on from the last row. */
export function nextRow(data: PlannerData, rows: readonly Slot[], termId: string): Slot {
  const last = rows.length > 0 ? rows[rows.length - 1] : undefined;
  const lastSubject = last && subjectOf(data, last.subjectId) ? last.subjectId : null;
  return {
    id: newId().toUpperCase(),
    termId,
    subjectId: lastSubject ?? data.subjects[0]?.id ?? null,
    title: "",
    weekday: last ? last.weekday : 1,
    start: last ? last.end : 480,
    end: last ? last.end + 120 : 600,
    location: "",
  };
}

/** Terms by start date, earlier first; equal dates keep the document's order. */
export function sortedTerms(terms: readonly Term[]): Term[] {
  return [...terms].sort((a, b) =>
    a.startDate < b.startDate ? -1 : a.startDate > b.startDate ? 1 : 0,
  );
}

/** True from the term's first day through its last, by the device's date. */
export function termRuns(term: Term, today: string = localDateText()): boolean {
  return term.startDate <= today && term.endDate >= today;
}
