// The sync document: the planner document as it travels between devices. Every record is an
// entry stamped with the time of its last change; a deleted record stays as a tombstone for
// 90 days so that two copies merge record by record, the newer entry winning. Everything here
// is a pure function of its arguments.
import {
  finiteOr as num,
  isTruthy as truth,
  recordField as field,
  recordNormalizers,
  type Idea,
  type IdeaData,
  type Item,
  type ItemData,
  type PlannerData,
  type Quiz,
  type QuizData,
  type RecordNormalizers,
  type Session,
  type SessionData,
  type Settings,
  type Slot,
  type SlotData,
  type Subject,
  type SubjectData,
  type Term,
  type TermData,
} from "../planner";
import { parseOrderedJson, type OrderedJson } from "./orderedJson";

export type {
  IdeaData,
  ItemData,
  QuizData,
  SessionData,
  SlotData,
  SubjectData,
  TermData,
} from "../planner";
export { recordNormalizers, type RecordNormalizers } from "../planner";

/** A record's stamped state; a tombstone has no data. */
export interface SyncEntry<T = Record<string, unknown>> {
  updatedAt: number;
  deleted: boolean;
  data?: T;
}

/** Ids map to entries in insertion order; Maps because any text, "__proto__" too, is an id. */
export interface SyncDoc {
  schema: 1;
  subjects: Map<string, SyncEntry<SubjectData>>;
  items: Map<string, SyncEntry<ItemData>>;
  sessions: Map<string, SyncEntry<SessionData>>;
  quizzes: Map<string, SyncEntry<QuizData>>;
  ideas: Map<string, SyncEntry<IdeaData>>;
  terms: Map<string, SyncEntry<TermData>>;
  slots: Map<string, SyncEntry<SlotData>>;
  settings: SyncEntry<Settings> | null;
}

/** 90 days: how long a tombstone is kept before a merge drops it. */
export const tombstoneLifetimeMs = 90 * 86_400_000;

type CollectionName = "subjects" | "items" | "sessions" | "quizzes" | "ideas" | "terms" | "slots";
type RecordKind = Exclude<keyof RecordNormalizers, "settings">;

const collections: readonly (readonly [CollectionName, RecordKind])[] = [
  ["subjects", "subject"],
  ["items", "item"],
  ["sessions", "session"],
  ["quizzes", "quiz"],
  ["ideas", "idea"],
  ["terms", "term"],
  ["slots", "slot"],
];

type AnyEntry = SyncEntry<Record<string, unknown>>;
type AnyMap = Map<string, AnyEntry>;

function mapOf(doc: SyncDoc, name: CollectionName): AnyMap {
  return doc[name] as unknown as AnyMap;
}

function normalize(kind: RecordKind, record: unknown): Record<string, unknown> {
  return recordNormalizers[kind](record) as unknown as Record<string, unknown>;
}

function emptyDoc(): SyncDoc {
  return {
    schema: 1,
    subjects: new Map(),
    items: new Map(),
    sessions: new Map(),
    quizzes: new Map(),
    ideas: new Map(),
    terms: new Map(),
    slots: new Map(),
    settings: null,
  };
}

function docWith(
  maps: Record<CollectionName, AnyMap>,
  settings: SyncEntry<Settings> | null,
): SyncDoc {
  return { ...(maps as unknown as Omit<SyncDoc, "schema" | "settings">), schema: 1, settings };
}

// ---- canonical text ---------------------------------------------------------------------------

function canonicalMembers(members: Iterable<[string, unknown]>): string {
  const list = [...members].filter(([, value]) => value !== undefined);
  // Default sort compares UTF-16 code units.
  list.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  return `{${list.map(([name, value]) => `${JSON.stringify(name)}:${canonicalJson(value)}`).join(",")}}`;
}

/**
 * The one text form of the gist file, the stored base and every equality test: members sorted
 * by name, no whitespace, numbers in their shortest round-trip form. Maps count as objects.
 */
export function canonicalJson(value: unknown): string {
  if (value === null || value === undefined) return "null";
  switch (typeof value) {
    case "boolean":
      return value ? "true" : "false";
    case "number":
      // JSON.stringify gives the shortest round-trip digits, "0" for -0, and null for NaN.
      return JSON.stringify(value);
    case "string":
      return JSON.stringify(value);
    case "object":
      if (Array.isArray(value)) return `[${value.map((v) => canonicalJson(v)).join(",")}]`;
      if (value instanceof Map) return canonicalMembers(value as Map<string, unknown>);
      return canonicalMembers(Object.entries(value));
    default:
      return "null";
  }
}

export function serializeSyncDoc(doc: SyncDoc): string {
  return canonicalJson(doc);
}

export function sameJson(a: unknown, b: unknown): boolean {
  return canonicalJson(a) === canonicalJson(b);
}

// ---- reading ----------------------------------------------------------------------------------

function parseCollection(value: OrderedJson | undefined, kind: RecordKind): AnyMap {
  const map: AnyMap = new Map();
  if (!(value instanceof Map)) return map;
  for (const [id, raw] of value) {
    if (!(raw instanceof Map)) continue;
    const updatedAt = num(raw.get("updatedAt"), 0);
    const data = raw.get("data");
    if (truth(raw.get("deleted")) || !truth(data)) {
      map.set(id, { updatedAt, deleted: true });
    } else {
      map.set(id, { updatedAt, deleted: false, data: normalize(kind, data) });
    }
  }
  return map;
}

/** Reads a document from its text; fails only when the text is not JSON. */
export function parseSyncDoc(textValue: string): SyncDoc {
  const top = parseOrderedJson(textValue);
  if (!(top instanceof Map)) return emptyDoc();
  const maps = {} as Record<CollectionName, AnyMap>;
  for (const [name, kind] of collections) maps[name] = parseCollection(top.get(name), kind);
  let settings: SyncEntry<Settings> | null = null;
  const rawSettings = top.get("settings");
  if (rawSettings instanceof Map && truth(rawSettings.get("data"))) {
    settings = {
      updatedAt: num(rawSettings.get("updatedAt"), 0),
      deleted: false,
      data: recordNormalizers.settings(rawSettings.get("data")),
    };
  }
  return docWith(maps, settings);
}

// ---- building ---------------------------------------------------------------------------------

/**
 * Same canonical text for two normalised records: their members are all primitives, where ===
 * agrees with the canonical text (-0 and 0 alike), so no text needs to be written.
 */
function sameRecord(a: Record<string, unknown>, b: Record<string, unknown>): boolean {
  const names = Object.keys(a);
  if (names.length !== Object.keys(b).length) return false;
  return names.every(
    (name) => Object.prototype.hasOwnProperty.call(b, name) && a[name] === b[name],
  );
}

function buildCollection(
  records: unknown,
  kind: RecordKind,
  base: AnyMap | null,
  now: number,
): AnyMap {
  const map: AnyMap = new Map();
  for (const record of Array.isArray(records) ? records : []) {
    const id = field(record, "id");
    if (typeof id !== "string") continue;
    const data = normalize(kind, record);
    const prior = base?.get(id);
    if (prior && !prior.deleted && prior.data && sameRecord(prior.data, data)) map.set(id, prior);
    else map.set(id, { updatedAt: now, deleted: false, data });
  }
  if (base) {
    for (const [id, entry] of base) {
      if (map.has(id)) continue;
      map.set(id, entry.deleted ? entry : { updatedAt: now, deleted: true });
    }
  }
  return map;
}

/**
 * The local side: the planner's records stamped against the base. A record unchanged since the
 * base keeps its stamp; a changed or new one is stamped now; one gone since the base becomes a
 * tombstone stamped now.
 */
export function buildSyncDoc(
  data: PlannerData,
  base: SyncDoc | null,
  now: number = Date.now(),
): SyncDoc {
  const maps = {} as Record<CollectionName, AnyMap>;
  for (const [name, kind] of collections) {
    maps[name] = buildCollection(field(data, name), kind, base ? mapOf(base, name) : null, now);
  }
  const settingsData = recordNormalizers.settings(field(data, "settings"));
  const prior = base?.settings;
  const settings: SyncEntry<Settings> =
    prior && !prior.deleted && prior.data && sameJson(prior.data, settingsData)
      ? prior
      : { updatedAt: now, deleted: false, data: settingsData };
  return docWith(maps, settings);
}

// ---- merging ----------------------------------------------------------------------------------

/** Equal stamps go to the remote side. */
function pickNewer<T>(local: SyncEntry<T>, remote: SyncEntry<T>): SyncEntry<T> {
  return local.updatedAt > remote.updatedAt ? local : remote;
}

/** Live entries never expire; a tombstone stamped exactly at the cutoff stays. */
function dropExpiredTombstones(map: AnyMap, cutoff: number): AnyMap {
  for (const [id, entry] of map) {
    if (entry.deleted && entry.updatedAt < cutoff) map.delete(id);
  }
  return map;
}

function mergeCollection(a: AnyMap, b: AnyMap, cutoff: number): AnyMap {
  const map: AnyMap = new Map(b);
  for (const [id, entry] of a) {
    const remote = map.get(id);
    map.set(id, remote ? pickNewer(entry, remote) : entry);
  }
  return dropExpiredTombstones(map, cutoff);
}

/** Merges the local side a with the remote side b: remote ids first, then local-only ones. */
export function mergeSyncDocs(a: SyncDoc, b: SyncDoc, now: number = Date.now()): SyncDoc {
  const cutoff = now - tombstoneLifetimeMs;
  const maps = {} as Record<CollectionName, AnyMap>;
  for (const [name] of collections)
    maps[name] = mergeCollection(mapOf(a, name), mapOf(b, name), cutoff);
  const settings =
    a.settings && b.settings ? pickNewer(a.settings, b.settings) : (a.settings ?? b.settings);
  return docWith(maps, settings);
}

// ---- back to the planner ----------------------------------------------------------------------

function liveEntries(map: AnyMap): Record<string, unknown>[] {
  const records: Record<string, unknown>[] = [];
  for (const [id, entry] of map) {
    if (!entry.deleted && entry.data) records.push({ id, ...entry.data });
  }
  return records;
}

/** The planner document of a sync document's live records. */
export function toPlannerData(doc: SyncDoc, fallbackSettings: Settings): PlannerData {
  const settings = doc.settings?.data ?? fallbackSettings;
  return {
    version: 1,
    subjects: liveEntries(mapOf(doc, "subjects")) as unknown as Subject[],
    items: liveEntries(mapOf(doc, "items")) as unknown as Item[],
    sessions: liveEntries(mapOf(doc, "sessions")) as unknown as Session[],
    quizzes: liveEntries(mapOf(doc, "quizzes")) as unknown as Quiz[],
    ideas: liveEntries(mapOf(doc, "ideas")) as unknown as Idea[],
    terms: liveEntries(mapOf(doc, "terms")) as unknown as Term[],
    slots: liveEntries(mapOf(doc, "slots")) as unknown as Slot[],
    settings: { ...settings },
  };
}

/** True when the document holds a live subject, item, quiz, idea or term. */
export function hasContent(doc: SyncDoc): boolean {
  const looked: CollectionName[] = ["subjects", "items", "quizzes", "ideas", "terms"];
  return looked.some((name) => [...mapOf(doc, name).values()].some((entry) => !entry.deleted));
}
