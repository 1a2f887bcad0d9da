// The page's one planner document: kept in memory, written to its storage on every commit (in
// pieces: inside the host only the pieces a change touched travel), and announced synchronously
// to every listener. The app starts it (`startPlanner`) before it renders.
import { createStore, useStore } from "./createStore";
import {
  emptyData,
  itemEnd,
  loadData,
  newId,
  plannerStorageKey,
  sampleData,
  type Item,
  type PlannerData,
  type Quiz,
  type Settings,
  type Slot,
  type Subject,
  type Term,
} from "./data";
import { reconcileLessons } from "./lessons";
import { keyStorage, storageKeys } from "./storage";
import { addDays, minuteMs } from "./time";

/** Where an unreadable stored document is kept; the page never removes it. */
export const unreadableStorageKey = storageKeys.dataUnreadable;

type Listener = () => void;

// The store that holds the document once the planner has started; each start makes a new one.
let documentStore = createStore<PlannerData>(undefined as unknown as PlannerData);
// An unreadable stored document that is not copied aside yet: until it is, the document is kept
// in memory only, so what is stored under the main key is never overwritten. `text` is null when
// the host holds bytes that are no text.
let unsavedUnreadable: { text: string | null } | null = null;

// The side key chosen for the unreadable document, and whether its copy was handed over.
let asideKey: string | null = null;
let asideCopied = false;

// Why the stored document could not be read at all, when it could not: then this start works on
// a document in memory only and never writes the key.
let unreadableDocument = createStore<UnreadableDocument | null>(null);

/** A stored document that exists but could not be read; it is left as it is. */
export interface UnreadableDocument {
  key: string;
  /** The storage's cause (see `KeyStorage.unreadable`). */
  cause: string;
}

/** Copies the stored document to the side key (or a time-stamped one beside it): the key, once it is safe. */
function keepUnreadable(text: string | null): string | null {
  if (asideKey === null) {
    const held = keyStorage.read(unreadableStorageKey);
    const free = held === null && keyStorage.unreadable(unreadableStorageKey) === null;
    const same = text !== null && held === text;
    asideKey = free || same ? unreadableStorageKey : `${unreadableStorageKey}.${Date.now()}`;
    asideCopied = same;
  }
  if (!asideCopied || !keyStorage.isStored(asideKey)) {
    // The store's own copy: byte for byte, bytes that are no text included.
    keyStorage.copy(plannerStorageKey, asideKey);
    asideCopied = true;
  }
  // Inside the host the copy lands before any later write, the document's included.
  return keyStorage.isStored(asideKey) ? asideKey : null;
}

// The text of each record, by identity: a commit shares unchanged records with the document
// before it, so only the changed ones are serialised again.
const recordTexts = new WeakMap<object, string>();

function elementText(value: unknown): string {
  if (value === null || typeof value !== "object") return JSON.stringify(value) ?? "null";
  let text = recordTexts.get(value);
  if (text === undefined) {
    text = JSON.stringify(value) ?? "null";
    recordTexts.set(value, text);
  }
  return text;
}

/** Records per piece of a list's text: a change resends the pieces it touched. */
export const recordsPerPiece = 256;

interface PieceText {
  lead: string;
  records: unknown[];
  text: string;
}
// A list piece's text by its first record, reused while the piece holds the same records.
const pieceTexts = new WeakMap<object, PieceText>();

function pieceText(list: unknown[], start: number): string {
  const records = list.slice(start, start + recordsPerPiece);
  const lead = start > 0 ? "," : "";
  const first = records[0];
  const keyed = first !== null && typeof first === "object" ? first : null;
  const cached = keyed ? pieceTexts.get(keyed) : undefined;
  if (
    cached &&
    cached.lead === lead &&
    cached.records.length === records.length &&
    cached.records.every((r, i) => r === records[i])
  ) {
    return cached.text;
  }
  const text = lead + records.map(elementText).join(",");
  if (keyed) pieceTexts.set(keyed, { lead, records, text });
  return text;
}

/**
 * The document's text in pieces, joined exactly JSON.stringify(data): each list in pieces of
 * 256 records, every other member in one. Pieces of unchanged records are the same strings as
 * at the last commit.
 */
export function documentPieces(data: PlannerData): string[] {
  const pieces: string[] = [];
  let lead = "{";
  for (const [name, value] of Object.entries(data)) {
    const head = `${lead}${JSON.stringify(name)}:`;
    if (Array.isArray(value)) {
      pieces.push(`${head}[`);
      for (let start = 0; start < value.length; start += recordsPerPiece) {
        pieces.push(pieceText(value, start));
      }
      pieces.push("]");
    } else {
      const text = JSON.stringify(value) as string | undefined;
      if (text === undefined) continue;
      pieces.push(head + text);
    }
    lead = ",";
  }
  pieces.push(lead === "{" ? "{}" : "}");
  return pieces;
}

/** Exactly JSON.stringify(data), built from the cached texts of its records. */
export function serializeDocument(data: PlannerData): string {
  return documentPieces(data).join("");
}

function writeDocument(data: PlannerData): void {
  if (unreadableDocument.get() !== null) return;
  if (unsavedUnreadable !== null) {
    const key = keepUnreadable(unsavedUnreadable.text);
    if (key === null) return;
    unsavedUnreadable = null;
    setAside.set(key);
  }
  keyStorage.writeSoonInPieces(plannerStorageKey, () => documentPieces(data));
}

/**
 * Whether the current document is stored: false while an unreadable text waits to be set aside
 * or a write of the document failed and has not been redone. Inside the host a write still on
 * its way counts as stored: the host lands writes in order, so nothing written later (a sync
 * base) reaches the disk before it.
 */
export function isDataStored(): boolean {
  return (
    unreadableDocument.get() === null &&
    unsavedUnreadable === null &&
    keyStorage.isStored(plannerStorageKey)
  );
}

/** The stored document that could not be read at this start (it is never written), or null. */
export function getUnreadableDocument(): UnreadableDocument | null {
  return unreadableDocument.get();
}

export function useUnreadableDocument(): UnreadableDocument | null {
  return useStore(unreadableDocument);
}

// Where an unreadable document was set aside at this start, until the user has read the notice.
let setAside = createStore<string | null>(null);

/** The key that holds the unreadable document set aside at this start, or null. */
export function getSetAsideKey(): string | null {
  return setAside.get();
}

export function dismissSetAside(): void {
  setAside.set(null);
}

export function useSetAsideKey(): string | null {
  return useStore(setAside);
}

function commitData(data: PlannerData): void {
  writeDocument(data);
  documentStore.set(data);
}

/**
 * Inside the host, once the first view has painted: the loaded document's pieces are made (and
 * their texts kept) and handed to the storage as what is stored, so that the first change
 * sends only the pieces it touched, as every later change does, rather than the whole document.
 */
function adoptStoredPieces(loaded: PlannerData): void {
  if (keyStorage.home !== "host") return;
  const current = documentStore;
  const run = () => {
    if (current !== documentStore || current.get() !== loaded) return; // changed already
    keyStorage.adoptPieces(plannerStorageKey, documentPieces(loaded));
  };
  const idle = (globalThis as { requestIdleCallback?: (run: () => void, o: object) => void })
    .requestIdleCallback;
  if (idle) idle(run, { timeout: 500 });
  else setTimeout(run, 50);
}

/**
 * Loads the stored document, or puts the sample set in place on a first start or beside an
 * unreadable one. The app calls it once, before it renders; a later call starts over from what
 * is stored, without the listeners of before.
 */
export function startPlanner(): void {
  unsavedUnreadable = null;
  asideKey = null;
  asideCopied = false;
  setAside = createStore<string | null>(null);
  unreadableDocument = createStore<UnreadableDocument | null>(null);
  documentStore = createStore<PlannerData>(undefined as unknown as PlannerData);
  const outcome = loadData();
  if (outcome.kind === "document") {
    // The stored text already holds this document: writing it again would only cost the start
    // a serialisation and a write of the whole document.
    if (outcome.repaired) commitData(outcome.data);
    else {
      documentStore.set(outcome.data);
      adoptStoredPieces(outcome.data);
    }
    return;
  }
  if (outcome.kind === "unreadable" && outcome.cause !== undefined) {
    // Nothing of it could be read, so nothing can be kept aside: it stays as it is, and this
    // start works on the sample set in memory. The merge base stays too: sync does not run on
    // a document that is not stored, and the base still fits the stored one.
    unreadableDocument.set({ key: plannerStorageKey, cause: outcome.cause });
    documentStore.set(sampleData(Date.now(), emptyData()));
    return;
  }
  if (outcome.kind === "unreadable") {
    unsavedUnreadable = { text: outcome.text };
    // The old merge base describes records the page no longer holds; without it the next sync
    // asks the first-sync question instead of deleting every remote record.
    keyStorage.write(storageKeys.syncBase, null);
  }
  commitData(sampleData(Date.now(), emptyData()));
}

export function getData(): PlannerData {
  return documentStore.get();
}

export function subscribeData(listener: Listener): () => void {
  return documentStore.subscribe(listener);
}

export function updateData(change: (data: PlannerData) => PlannerData): void {
  commitData(change(documentStore.get()));
}

/** Puts a complete document in place as it is (sync's merged document); lessons are not reconciled. */
export function replaceData(data: PlannerData): void {
  commitData(data);
}

export function useData(): PlannerData {
  return useStore(documentStore);
}

/** The document with the item's done mark set and, for a focus item, its sessions in line. */
export function setDone(data: PlannerData, itemId: string, done: boolean): PlannerData {
  const index = data.items.findIndex((i) => i.id === itemId);
  if (index < 0) return data;
  const item = data.items[index];
  let sessions = data.sessions;
  if (item.kind === "focus") {
    if (done) {
      if (!sessions.some((s) => s.itemId === itemId)) {
        sessions = [
          ...sessions,
          {
            id: newId(),
            title: item.title,
            start: item.start,
            end: itemEnd(item),
            subjectId: item.subjectId,
            itemId,
          },
        ];
      }
    } else {
      sessions = sessions.filter((s) => s.itemId !== itemId);
    }
  }
  const items = data.items.slice();
  items[index] = { ...item, done };
  return { ...data, items, sessions };
}

// List helpers that hand back the very same list when the id names no record.

function replaceWhere<T extends { id: string }>(list: T[], id: string, change: (r: T) => T): T[] {
  const index = list.findIndex((r) => r.id === id);
  if (index < 0) return list;
  const next = list.slice();
  next[index] = change(list[index]);
  return next;
}

function upsert<T extends { id: string }>(list: T[], record: T): T[] {
  const index = list.findIndex((r) => r.id === record.id);
  if (index < 0) return [...list, { ...record }];
  const next = list.slice();
  next[index] = { ...record };
  return next;
}

function removeWhere<T>(list: T[], drop: (r: T) => boolean): T[] {
  return list.some(drop) ? list.filter((r) => !drop(r)) : list;
}

function clearSubject<T extends { subjectId: string | null }>(list: T[], subjectId: string): T[] {
  if (!list.some((r) => r.subjectId === subjectId)) return list;
  return list.map((r) => (r.subjectId === subjectId ? { ...r, subjectId: null } : r));
}

function findItem(data: PlannerData, id: string): Item | undefined {
  return data.items.find((i) => i.id === id);
}

function moveItem(data: PlannerData, id: string, start: (item: Item) => number): PlannerData {
  const items = replaceWhere(data.items, id, (i) => ({ ...i, start: start(i) }));
  return items === data.items ? data : { ...data, items };
}

function withReconcile(change: (data: PlannerData) => PlannerData): void {
  updateData((d) => reconcileLessons(change(d)));
}

export const plannerActions = {
  toggleDone(itemId: string): void {
    updateData((d) => {
      const item = findItem(d, itemId);
      return item ? setDone(d, itemId, !item.done) : d;
    });
  },

  recordFocus(itemId: string, start: number, end: number): void {
    updateData((d) => {
      const item = findItem(d, itemId);
      if (!item) return d;
      const session = {
        id: newId(),
        title: item.title,
        start,
        end,
        subjectId: item.subjectId,
        itemId,
      };
      return {
        ...d,
        items: replaceWhere(d.items, itemId, (i) => ({ ...i, done: true })),
        sessions: [...d.sessions, session],
      };
    });
  },

  postpone(itemId: string, minutes: number): void {
    updateData((d) => moveItem(d, itemId, (i) => i.start + minutes * minuteMs));
  },

  toTomorrow(itemId: string): void {
    updateData((d) => moveItem(d, itemId, (i) => addDays(i.start, 1)));
  },

  saveItem(item: Item): void {
    updateData((d) => {
      const stored = findItem(d, item.id);
      if (!stored) return { ...d, items: [...d.items, { ...item }] };
      const next = {
        ...d,
        items: replaceWhere(d.items, item.id, () => ({ ...item, done: stored.done })),
      };
      return item.done === stored.done ? next : setDone(next, item.id, item.done);
    });
  },

  deleteItem(itemId: string): void {
    updateData((d) => {
      if (!findItem(d, itemId)) return d;
      return {
        ...d,
        items: d.items.filter((i) => i.id !== itemId),
        sessions: removeWhere(d.sessions, (s) => s.itemId === itemId),
      };
    });
  },

  saveQuiz(quiz: Quiz): void {
    updateData((d) => ({ ...d, quizzes: upsert(d.quizzes, quiz) }));
  },

  deleteQuiz(quizId: string): void {
    updateData((d) => {
      const quizzes = removeWhere(d.quizzes, (q) => q.id === quizId);
      return quizzes === d.quizzes ? d : { ...d, quizzes };
    });
  },

  addIdea(text: string): void {
    updateData((d) => ({
      ...d,
      ideas: [{ id: newId(), text, createdAt: Date.now() }, ...d.ideas],
    }));
  },

  deleteIdea(ideaId: string): void {
    updateData((d) => {
      const ideas = removeWhere(d.ideas, (i) => i.id === ideaId);
      return ideas === d.ideas ? d : { ...d, ideas };
    });
  },

  saveSubject(subject: Subject): void {
    withReconcile((d) => ({ ...d, subjects: upsert(d.subjects, subject) }));
  },

  deleteSubject(subjectId: string): void {
    withReconcile((d) => {
      const subjects = removeWhere(d.subjects, (s) => s.id === subjectId);
      const next: PlannerData = {
        ...d,
        subjects,
        items: clearSubject(d.items, subjectId),
        quizzes: clearSubject(d.quizzes, subjectId),
        sessions: clearSubject(d.sessions, subjectId),
        slots: clearSubject(d.slots, subjectId),
      };
      const unchanged =
        subjects === d.subjects &&
        next.items === d.items &&
        next.quizzes === d.quizzes &&
        next.sessions === d.sessions &&
        next.slots === d.slots;
      return unchanged ? d : next;
    });
  },

  setSettings(changes: Partial<Settings>): void {
    updateData((d) => {
      const settings = { ...d.settings };
      for (const key of Object.keys(changes) as (keyof Settings)[]) {
        const value = changes[key];
        if (value !== undefined) settings[key] = value;
      }
      return { ...d, settings };
    });
  },

  saveTerm(term: Term): void {
    withReconcile((d) => ({ ...d, terms: upsert(d.terms, term) }));
  },

  deleteTerm(termId: string): void {
    withReconcile((d) => {
      const terms = removeWhere(d.terms, (t) => t.id === termId);
      const slots = removeWhere(d.slots, (s) => s.termId === termId);
      return terms === d.terms && slots === d.slots ? d : { ...d, terms, slots };
    });
  },

  setSlots(termId: string, slots: Slot[]): void {
    withReconcile((d) => ({
      ...d,
      slots: [
        ...d.slots.filter((s) => s.termId !== termId),
        ...slots.map((s) => ({ ...s, termId })),
      ],
    }));
  },

  wipe(): void {
    updateData((d) => ({ ...emptyData(), settings: { ...d.settings } }));
  },

  loadSample(): void {
    updateData((d) => sampleData(Date.now(), d));
  },
};
