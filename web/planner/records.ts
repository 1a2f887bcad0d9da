// The planner document's record kinds, and the record rules shared by the loader and by sync:
// each record kind reduced to its members, in a fixed order, with defaults for members of the
// wrong type.

export type SubjectKind = "course" | "hobby";
export type ItemKind = "focus" | "lesson" | "life";

export interface Subject {
  id: string;
  name: string;
  /** "#" and six hexadecimal digits. */
  color: string;
  kind: SubjectKind;
  order: number;
}

export interface Item {
  id: string;
  title: string;
  note: string;
  /** Epoch milliseconds. */
  start: number;
  /** Whole minutes, at least 5. */
  duration: number;
  kind: ItemKind;
  done: boolean;
  subjectId: string | null;
}

/** One finished focus period. */
export interface Session {
  id: string;
  title: string;
  start: number;
  end: number;
  subjectId: string | null;
  itemId: string | null;
}

export interface Quiz {
  id: string;
  title: string;
  date: number;
  /** 0 to 1. */
  readiness: number;
  subjectId: string | null;
}

export interface Idea {
  id: string;
  text: string;
  createdAt: number;
}

export interface Term {
  id: string;
  name: string;
  /** "YYYY-MM-DD", a local calendar date. */
  startDate: string;
  endDate: string;
}

/** One weekly lesson of a term's timetable. */
export interface Slot {
  id: string;
  termId: string;
  subjectId: string | null;
  /** "" derives the lesson title from the subject. */
  title: string;
  /** 1 = Monday to 7 = Sunday. */
  weekday: number;
  /** Minutes after local midnight. */
  start: number;
  end: number;
  location: string;
}

export interface Settings {
  /** Daily focus goal in minutes. */
  goal: number;
  /** Minutes after midnight. */
  bedtime: number;
  wake: number;
}

export interface PlannerData {
  version: 1;
  subjects: Subject[];
  items: Item[];
  sessions: Session[];
  quizzes: Quiz[];
  ideas: Idea[];
  terms: Term[];
  slots: Slot[];
  settings: Settings;
}

export type SubjectData = Omit<Subject, "id">;
export type ItemData = Omit<Item, "id">;
export type SessionData = Omit<Session, "id">;
export type QuizData = Omit<Quiz, "id">;
export type IdeaData = Omit<Idea, "id">;
export type TermData = Omit<Term, "id">;
export type SlotData = Omit<Slot, "id">;

// ---- value rules ------------------------------------------------------------------------------

/** A member of a plain object or of a parsed Map; inherited names ("constructor") are not members. */
function field(record: unknown, name: string): unknown {
  if (record instanceof Map) return record.get(name);
  if (record !== null && typeof record === "object" && !Array.isArray(record)) {
    return Object.prototype.hasOwnProperty.call(record, name)
      ? (record as Record<string, unknown>)[name]
      : undefined;
  }
  return undefined;
}

function text(value: unknown, fallback = ""): string {
  return typeof value === "string" ? value : fallback;
}

function num(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

function rounded(value: unknown, fallback: number): number {
  // Math.round takes a half toward positive infinity (-2.5 → -2).
  return Math.round(num(value, fallback));
}

function truncated(value: unknown, fallback: number): number {
  return Math.trunc(num(value, fallback));
}

function idOrNull(value: unknown): string | null {
  return typeof value === "string" && value !== "" ? value : null;
}

function truth(value: unknown): boolean {
  return !(value === undefined || value === null || value === false || value === 0 || value === "");
}

// ---- normalisers ------------------------------------------------------------------------------

export interface RecordNormalizers {
  subject(record: unknown): SubjectData;
  item(record: unknown): ItemData;
  session(record: unknown): SessionData;
  quiz(record: unknown): QuizData;
  idea(record: unknown): IdeaData;
  term(record: unknown): TermData;
  slot(record: unknown): SlotData;
  settings(record: unknown): Settings;
}

/** Reduces each record kind to its members, in a fixed order, with defaults for wrong types. */
export const recordNormalizers: RecordNormalizers = {
  subject: (r) => ({
    name: text(field(r, "name")),
    color: text(field(r, "color"), "#5E5CE6").toUpperCase(),
    kind: field(r, "kind") === "hobby" ? "hobby" : "course",
    order: rounded(field(r, "order"), 0),
  }),
  item: (r) => {
    const kind = field(r, "kind");
    return {
      title: text(field(r, "title")),
      note: text(field(r, "note")),
      start: rounded(field(r, "start"), 0),
      duration: rounded(field(r, "duration"), 25),
      kind: kind === "lesson" || kind === "life" ? kind : "focus",
      done: truth(field(r, "done")),
      subjectId: idOrNull(field(r, "subjectId")),
    };
  },
  session: (r) => ({
    title: text(field(r, "title")),
    start: rounded(field(r, "start"), 0),
    end: rounded(field(r, "end"), 0),
    subjectId: idOrNull(field(r, "subjectId")),
    itemId: idOrNull(field(r, "itemId")),
  }),
  quiz: (r) => ({
    title: text(field(r, "title")),
    date: rounded(field(r, "date"), 0),
    readiness: Math.round(num(field(r, "readiness"), 0) * 100) / 100,
    subjectId: idOrNull(field(r, "subjectId")),
  }),
  idea: (r) => ({
    text: text(field(r, "text")),
    createdAt: rounded(field(r, "createdAt"), 0),
  }),
  term: (r) => ({
    name: text(field(r, "name")),
    startDate: text(field(r, "startDate")),
    endDate: text(field(r, "endDate")),
  }),
  slot: (r) => ({
    termId: text(field(r, "termId")),
    subjectId: idOrNull(field(r, "subjectId")),
    title: text(field(r, "title")),
    weekday: truncated(field(r, "weekday"), 1),
    start: truncated(field(r, "start"), 0),
    end: truncated(field(r, "end"), 0),
    location: text(field(r, "location")),
  }),
  settings: (r) => ({
    goal: rounded(field(r, "goal"), 240),
    bedtime: rounded(field(r, "bedtime"), 1410),
    wake: rounded(field(r, "wake"), 450),
  }),
};

export { field as recordField, num as finiteOr, truth as isTruthy };
