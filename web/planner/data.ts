// The planner document, its records, fixed tables, sample set, loader and shared selectors.
import {
  recordNormalizers,
  type Idea,
  type Item,
  type ItemKind,
  type PlannerData,
  type Quiz,
  type RecordNormalizers,
  type Session,
  type Settings,
  type Slot,
  type Subject,
  type SubjectKind,
  type Term,
} from "./records";
import { keyStorage, notTextCause, storageKeys } from "./storage";
import { addDays, atMinuteOfDay, minuteMs, startOfDay } from "./time";

// The record kinds are defined beside their rules; the document module names them too.
export type {
  SubjectKind,
  ItemKind,
  Subject,
  Item,
  Session,
  Quiz,
  Idea,
  Term,
  Slot,
  Settings,
  PlannerData,
};

/** What `loadData` found under the document's key. */
export type LoadOutcome =
  // repaired: loading changed what was stored (filled in a list or setting, mended or dropped
  // a record), so the stored text no longer holds this document.
  | { kind: "document"; data: PlannerData; repaired: boolean }
  | { kind: "absent" }
  // text: what is stored, to be kept aside before the key is written again; null when the host
  // holds bytes that are no text. cause: the stored file could not be read at all, so nothing
  // can be kept aside and the key must never be written (the storage's cause).
  | { kind: "unreadable"; text: string | null; cause?: string };

export const plannerStorageKey = storageKeys.data;

export const subjectPalette: readonly string[] = [
  "#5E5CE6",
  "#FF9F0A",
  "#40C8E0",
  "#30D158",
  "#FF375F",
  "#BF5AF2",
  "#FFD60A",
  "#0A84FF",
  "#AC8E68",
  "#FF6482",
];

// Key order is the order of the kind options in the plan editor.
export const itemKindLabels: Readonly<Record<ItemKind, string>> = {
  focus: "专注",
  lesson: "上课",
  life: "生活",
};

export const subjectKindLabels: Readonly<Record<SubjectKind, string>> = {
  course: "课程",
  hobby: "爱好",
};

export const defaultSettings: Readonly<Settings> = { goal: 240, bedtime: 1410, wake: 450 };

const lessonColor = "#8E8E93";
const lifeColor = "#AEAEB2";
const focusFallbackColor = "#5E5CE6";

export function newId(): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === "function") return c.randomUUID();
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

export function emptyData(): PlannerData {
  return {
    version: 1,
    subjects: [],
    items: [],
    sessions: [],
    quizzes: [],
    ideas: [],
    terms: [],
    slots: [],
    settings: { ...defaultSettings },
  };
}

/** Ideas newest first: by creation time, ties by id; returns a new array. */
export function ideasNewestFirst(ideas: readonly Idea[]): Idea[] {
  return [...ideas].sort((a, b) =>
    a.createdAt !== b.createdAt
      ? b.createdAt - a.createdAt
      : a.id < b.id
        ? -1
        : a.id > b.id
          ? 1
          : 0,
  );
}

export function itemEnd(item: Item): number {
  return item.start + item.duration * minuteMs;
}

/** Done, or a lesson that is over whether ticked or not. */
export function isCompleted(item: Item, now: number): boolean {
  return item.done || (item.kind === "lesson" && itemEnd(item) <= now);
}

export function subjectOf(data: PlannerData, id: string | null | undefined): Subject | undefined {
  if (!id) return undefined;
  return data.subjects.find((s) => s.id === id);
}

export function itemColor(data: PlannerData, item: Item): string {
  if (item.kind === "lesson") return lessonColor;
  if (item.kind === "life") return lifeColor;
  return subjectOf(data, item.subjectId)?.color ?? focusFallbackColor;
}

export function lastSessionEnd(data: PlannerData, subjectId: string): number | null {
  let last: number | null = null;
  for (const s of data.sessions) {
    if (s.subjectId === subjectId && (last === null || s.end > last)) last = s.end;
  }
  return last;
}

const sampleSubjects: readonly (Pick<Subject, "name" | "color" | "kind"> & { key: string })[] = [
  { key: "ai", name: "AI 导论", color: "#5E5CE6", kind: "course" },
  { key: "math", name: "高等数学", color: "#FF9F0A", kind: "course" },
  { key: "english", name: "英语", color: "#40C8E0", kind: "course" },
  { key: "linear", name: "线性代数", color: "#30D158", kind: "course" },
  { key: "guitar", name: "吉他", color: "#FF375F", kind: "hobby" },
];

const sampleItems: readonly {
  title: string;
  note: string;
  at: number;
  minutes: number;
  kind: ItemKind;
  subject: string | null;
}[] = [
  { title: "高数课", note: "", at: 8 * 60, minutes: 95, kind: "lesson", subject: "math" },
  { title: "AI 概念卡片", note: "", at: 10 * 60, minutes: 25, kind: "focus", subject: "ai" },
  { title: "第 4 章习题", note: "", at: 10 * 60 + 40, minutes: 50, kind: "focus", subject: "math" },
  { title: "单词复盘", note: "", at: 13 * 60, minutes: 10, kind: "focus", subject: "english" },
  {
    title: "复习 AI 小测",
    note: "闭卷做一道练习题，做完对答案",
    at: 14 * 60,
    minutes: 25,
    kind: "focus",
    subject: "ai",
  },
  { title: "做两道错题", note: "", at: 16 * 60, minutes: 40, kind: "focus", subject: "math" },
  { title: "准备下周课表", note: "", at: 19 * 60 + 30, minutes: 30, kind: "life", subject: null },
  {
    title: "爬格子，练一首曲子",
    note: "",
    at: 20 * 60 + 30,
    minutes: 30,
    kind: "focus",
    subject: "guitar",
  },
];

const sampleQuizzes: readonly {
  subject: string;
  title: string;
  days: number;
  readiness: number;
}[] = [
  { subject: "ai", title: "AI 导论小测", days: 3, readiness: 0.6 },
  { subject: "math", title: "高数小测", days: 6, readiness: 0.35 },
  { subject: "english", title: "英语口语", days: 11, readiness: 0.2 },
  { subject: "linear", title: "线代小测", days: 13, readiness: 0 },
];

const sampleIdeas = [
  "周末要不要去图书馆自习一整天？",
  "吉他换一套新弦",
  "AI 导论的期末项目可以做个小工具",
];

/** A deep copy of `base` with the sample set for the day holding `now` added. */
export function sampleData(now: number = Date.now(), base: PlannerData = emptyData()): PlannerData {
  const data: PlannerData = structuredClone(base);
  const today = startOfDay(now);
  const ids = new Map<string, string>();

  for (const s of sampleSubjects) {
    const id = newId();
    ids.set(s.key, id);
    data.subjects.push({
      id,
      name: s.name,
      color: s.color,
      kind: s.kind,
      order: data.subjects.length,
    });
  }

  for (const spec of sampleItems) {
    const start = atMinuteOfDay(today, spec.at);
    const subjectId = spec.subject ? (ids.get(spec.subject) ?? null) : null;
    const item: Item = {
      id: newId(),
      title: spec.title,
      note: spec.note,
      start,
      duration: spec.minutes,
      kind: spec.kind,
      done: false,
      subjectId,
    };
    if (item.kind === "focus" && itemEnd(item) <= now) {
      item.done = true;
      data.sessions.push({
        id: newId(),
        title: item.title,
        start: item.start,
        end: itemEnd(item),
        subjectId,
        itemId: item.id,
      });
    }
    data.items.push(item);
  }

  const guitarDay = addDays(today, -4);
  data.sessions.push({
    id: newId(),
    title: "吉他",
    start: atMinuteOfDay(guitarDay, 21 * 60),
    end: atMinuteOfDay(guitarDay, 21 * 60 + 30),
    subjectId: ids.get("guitar") ?? null,
    itemId: null,
  });

  for (const q of sampleQuizzes) {
    data.quizzes.push({
      id: newId(),
      title: q.title,
      date: atMinuteOfDay(addDays(today, q.days), 9 * 60),
      readiness: q.readiness,
      subjectId: ids.get(q.subject) ?? null,
    });
  }

  sampleIdeas.forEach((text, i) => {
    data.ideas.push({ id: newId(), text, createdAt: now - (i + 1) * 60 * minuteMs });
  });

  return data;
}

const listMembers = {
  subjects: "subject",
  items: "item",
  sessions: "session",
  quizzes: "quiz",
  ideas: "idea",
  terms: "term",
  slots: "slot",
} as const satisfies Partial<Record<keyof PlannerData, keyof RecordNormalizers>>;

/** The largest time of a timetable row that the loader keeps: a week in minutes. */
const slotMinuteLimit = 7 * 1440;

function wholeIn(value: unknown, low: number, high: number): boolean {
  return Number.isInteger(value) && (value as number) >= low && (value as number) <= high;
}

/** Whether each member has the type (and, for a kind, a value) that the record's rules give it. */
function fitsRules(record: Record<string, unknown>, normal: Record<string, unknown>): boolean {
  for (const [name, value] of Object.entries(normal)) {
    const stored = record[name];
    if (name === "subjectId" || name === "itemId") {
      if (stored !== null && typeof stored !== "string") return false;
    } else if (name === "kind") {
      if (stored !== value) return false;
    } else if (typeof value === "number") {
      if (typeof stored !== "number" || !Number.isFinite(stored)) return false;
    } else if (typeof stored !== typeof value) {
      return false;
    }
  }
  return true;
}

/**
 * One stored record as the views can read it: the record itself when its members fit, else a
 * copy that takes the defaults for members of the wrong type; null (dropped) for something
 * that is not a record with an id, and for a timetable row whose weekday or times are not
 * whole numbers in range.
 */
function repairRecord(kind: keyof RecordNormalizers, value: unknown): unknown {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  if (typeof record.id !== "string" || record.id === "") return null;
  if (kind === "slot") {
    const timesFit =
      wholeIn(record.weekday, 1, 7) &&
      wholeIn(record.start, 0, slotMinuteLimit) &&
      wholeIn(record.end, 0, slotMinuteLimit);
    if (!timesFit) return null;
  }
  const normal = recordNormalizers[kind](record) as unknown as Record<string, unknown>;
  return fitsRules(record, normal) ? record : { id: record.id, ...normal };
}

function repairList(kind: keyof RecordNormalizers, list: unknown[]): unknown[] {
  let repaired: unknown[] | null = null;
  list.forEach((value, index) => {
    const record = repairRecord(kind, value);
    const kept = record !== null && record === value;
    if (kept && repaired === null) return;
    repaired ??= list.slice(0, index);
    if (record !== null) repaired.push(record);
  });
  return repaired ?? list;
}

const settingMembers = ["goal", "bedtime", "wake"] as const satisfies readonly (keyof Settings)[];

/**
 * Turns a parsed version-1 object into a document every view can read: a missing (or null)
 * list becomes [], a missing setting its default, a damaged record is repaired or dropped
 * (see repairRecord). A list member holding something other than a list makes the whole text
 * unreadable, so that it is kept aside rather than overwritten.
 */
function repairDocument(raw: Record<string, unknown>): PlannerData | null {
  const doc: Record<string, unknown> = { ...raw };
  for (const [key, kind] of Object.entries(listMembers)) {
    const value = doc[key];
    if (value === undefined || value === null) doc[key] = [];
    else if (!Array.isArray(value)) return null;
    else doc[key] = repairList(kind, value);
  }
  const stored = doc.settings;
  const settings: Record<string, unknown> =
    stored !== null && typeof stored === "object" && !Array.isArray(stored)
      ? { ...(stored as Record<string, unknown>) }
      : {};
  for (const key of settingMembers) {
    const value = settings[key];
    if (typeof value !== "number" || !Number.isFinite(value)) settings[key] = defaultSettings[key];
  }
  doc.settings = settings;
  return doc as unknown as PlannerData;
}

/** Whether repairDocument kept everything of RAW: its lists as they were and its settings. */
function keptAsStored(raw: Record<string, unknown>, doc: PlannerData): boolean {
  for (const key of Object.keys(listMembers))
    if (raw[key] !== doc[key as keyof PlannerData]) return false;
  const stored = raw.settings as Record<string, unknown> | null | undefined;
  if (stored === null || typeof stored !== "object" || Array.isArray(stored)) return false;
  return settingMembers.every((key) => stored[key] === doc.settings[key]);
}

function readStoredDocument(text: string): { data: PlannerData; repaired: boolean } | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (parsed === null || typeof parsed !== "object" || Array.isArray(parsed)) return null;
  const raw = parsed as Record<string, unknown>;
  if (raw.version !== 1) return null;
  const data = repairDocument(raw);
  return data && { data, repaired: !keptAsStored(raw, data) };
}

export function loadData(): LoadOutcome {
  const cause = keyStorage.unreadable(plannerStorageKey);
  if (cause === notTextCause) return { kind: "unreadable", text: null };
  if (cause !== null) return { kind: "unreadable", text: null, cause };
  const text = keyStorage.read(plannerStorageKey);
  if (text === null || text === "") return { kind: "absent" };
  const read = readStoredDocument(text);
  return read ? { kind: "document", ...read } : { kind: "unreadable", text };
}
