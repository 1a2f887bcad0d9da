import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { at } from "../testing";
import { emptyData, type Item, type PlannerData, type Slot, type Term } from "./data";

const key = "tavrel.data.v1";
const sideKey = "tavrel.data.v1.unreadable";
const baseKey = "tavrel.sync.base";

/** The store started on the given local storage contents. */
async function startStore(stored: Record<string, string> = {}) {
  for (const [k, v] of Object.entries(stored)) localStorage.setItem(k, v);
  const store = await import("./store");
  store.startPlanner();
  return store;
}

const stored = () => JSON.parse(localStorage.getItem(key) ?? "null") as PlannerData;

const focus = (over: Partial<Item> = {}): Item => ({
  id: "f1",
  title: "第 4 章习题",
  note: "",
  start: at(2025, 3, 4, 10),
  duration: 50,
  kind: "focus",
  done: false,
  subjectId: "math",
  ...over,
});

const base = (over: Partial<PlannerData> = {}): PlannerData => ({
  ...emptyData(),
  subjects: [{ id: "math", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 }],
  items: [focus(), focus({ id: "l1", kind: "life", title: "买书" })],
  ...over,
});

/** A store started on `data`, with its actions. */
async function storeWith(data: PlannerData) {
  return startStore({ [key]: JSON.stringify(data) });
}

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("start of the page", () => {
  it("stores the sample set at once on a first start", async () => {
    const { getData } = await startStore();
    expect(getData().subjects).toHaveLength(5);
    expect(localStorage.getItem(key)).toBe(JSON.stringify(getData()));
  });

  it("treats an empty stored text as a first start", async () => {
    const { getData } = await startStore({ [key]: "" });
    expect(getData().items).toHaveLength(8);
    expect(stored()).toEqual(getData());
  });

  it("rewrites a loaded document in its loaded form", async () => {
    const { terms: _t, slots: _s, ...old } = base();
    const { getData } = await startStore({ [key]: JSON.stringify(old) });
    expect(getData()).toEqual(base());
    expect(stored()).toEqual(base());
  });

  it("leaves a document it read unchanged as it is stored, until the first change", async () => {
    const text = JSON.stringify(base(), null, 2); // not the form the store writes
    localStorage.setItem(key, text);
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    const { getData, isDataStored, plannerActions } = await startStore();
    expect(getData()).toEqual(base());
    expect(setItem).not.toHaveBeenCalled();
    expect(localStorage.getItem(key)).toBe(text);
    expect(isDataStored()).toBe(true);
    plannerActions.toggleDone("l1");
    expect(localStorage.getItem(key)).toBe(JSON.stringify(getData()));
  });

  it("stores the repaired form of a version-1 document missing lists and settings", async () => {
    const { getData } = await startStore({ [key]: '{"version":1,"items":[]}' });
    expect(getData()).toEqual(emptyData());
    expect(stored()).toEqual(emptyData());
    expect(() => getData().ideas.map((i) => i.text)).not.toThrow();
  });

  it("says once where an unreadable text was set aside", async () => {
    const { getSetAsideKey, dismissSetAside } = await startStore({ [key]: "{broken" });
    expect(getSetAsideKey()).toBe(sideKey);
    dismissSetAside();
    expect(getSetAsideKey()).toBeNull();
    const again = await startStore();
    expect(again.getSetAsideKey()).toBeNull();
  });

  it("serialises a document exactly as JSON.stringify does, also after changes", async () => {
    const { getData, plannerActions, serializeDocument } = await startStore();
    const odd = { ...getData(), extra: undefined, note: '引号"与\n换行' } as unknown as PlannerData;
    expect(serializeDocument(odd)).toBe(JSON.stringify(odd));
    plannerActions.addIdea("新的");
    plannerActions.toggleDone(getData().items[1].id);
    expect(serializeDocument(getData())).toBe(JSON.stringify(getData()));
    expect(localStorage.getItem(key)).toBe(JSON.stringify(getData()));
  });

  it("cuts long lists into pieces of 256 records and reuses the unchanged ones", async () => {
    const { documentPieces, recordsPerPiece } = await startStore();
    const ideas = Array.from({ length: 600 }, (_, i) => ({
      id: `i${i}`,
      text: `想法 ${i}`,
      createdAt: i,
    }));
    const before: PlannerData = { ...emptyData(), ideas };
    const pieces = documentPieces(before);
    expect(pieces.join("")).toBe(JSON.stringify(before));
    expect(recordsPerPiece).toBe(256);
    const changed: PlannerData = {
      ...before,
      ideas: ideas.map((idea, i) => (i === 300 ? { ...idea, text: "改过" } : idea)),
    };
    const next = documentPieces(changed);
    expect(next.join("")).toBe(JSON.stringify(changed));
    const differing = next.flatMap((piece, i) => (piece === pieces[i] ? [] : [i]));
    expect(differing).toHaveLength(1);
    expect(documentPieces(emptyData()).join("")).toBe(JSON.stringify(emptyData()));
    expect(documentPieces({} as PlannerData).join("")).toBe("{}");
  });

  it("keeps an unreadable text aside, starts on the sample set and drops the merge base", async () => {
    const text = '{"version":2,"items":[1,2,3]}';
    const { getData, plannerActions } = await startStore({
      [key]: text,
      [baseKey]: '{"items":{}}',
      "tavrel.sync.gist": "abc",
    });
    expect(localStorage.getItem(sideKey)).toBe(text);
    expect(localStorage.getItem(baseKey)).toBeNull();
    expect(localStorage.getItem("tavrel.sync.gist")).toBe("abc");
    expect(getData().subjects).toHaveLength(5);
    expect(stored()).toEqual(getData());

    // New work is stored and survives the next start; the side copy stays.
    plannerActions.addIdea("新的想法");
    const again = await startStore();
    expect(again.getData().ideas[0].text).toBe("新的想法");
    expect(localStorage.getItem(sideKey)).toBe(text);
  });

  it.each([
    ["the same text", "null", null],
    ["a different text", "[]", "null"],
  ])("with the side key already holding %s", async (_name, held, copy) => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    await startStore({ [key]: "null", [sideKey]: held });
    expect(localStorage.getItem(sideKey)).toBe(held);
    expect(localStorage.getItem(`${sideKey}.1700000000000`)).toBe(copy);
    expect(Object.keys(localStorage).filter((k) => k.startsWith(sideKey))).toHaveLength(
      copy === null ? 1 : 2,
    );
  });

  it("leaves a stored document it could not read alone and works in memory only", async () => {
    localStorage.setItem(baseKey, '{"items":{}}');
    const { keyStorage } = await import("./storage");
    vi.spyOn(keyStorage, "unreadable").mockImplementation((k) =>
      k === key ? "no-permission: read tavrel.data.v1: Permission denied" : null,
    );
    const write = vi.spyOn(keyStorage, "write");
    const pieces = vi.spyOn(keyStorage, "writeSoonInPieces");
    const { getData, plannerActions, getUnreadableDocument, isDataStored, getSetAsideKey } =
      await startStore();
    expect(getData().subjects).toHaveLength(5);
    plannerActions.addIdea("只在窗口里");
    expect(getData().ideas[0].text).toBe("只在窗口里");
    expect(write).not.toHaveBeenCalled();
    expect(pieces).not.toHaveBeenCalled();
    expect(localStorage.getItem(key)).toBeNull();
    expect(localStorage.getItem(baseKey)).toBe('{"items":{}}');
    expect(getUnreadableDocument()).toEqual({
      key,
      cause: "no-permission: read tavrel.data.v1: Permission denied",
    });
    expect(getSetAsideKey()).toBeNull();
    expect(isDataStored()).toBe(false); // so sync never runs on it
  });

  it("never overwrites an unreadable text it could not copy aside", async () => {
    const text = "{broken";
    localStorage.setItem(key, text);
    const realSet = Storage.prototype.setItem;
    let full = true;
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (
      this: Storage,
      k: string,
      v: string,
    ) {
      if (full) throw new DOMException("full", "QuotaExceededError");
      realSet.call(this, k, v);
    });
    const { getData, plannerActions } = await startStore();
    expect(getData().subjects).toHaveLength(5);
    plannerActions.addIdea("一");
    expect(localStorage.getItem(key)).toBe(text);
    expect(localStorage.getItem(sideKey)).toBeNull();

    // Once there is room, the text goes aside first and then the document is written.
    full = false;
    plannerActions.addIdea("二");
    expect(localStorage.getItem(sideKey)).toBe(text);
    expect(
      stored()
        .ideas.map((i) => i.text)
        .slice(0, 2),
    ).toEqual(["二", "一"]);
  });
});

describe("commits and listeners", () => {
  it("tells listeners synchronously, in subscription order, each once", async () => {
    const { subscribeData, replaceData, getData } = await startStore();
    const calls: string[] = [];
    const a = () => calls.push(`a:${getData().items.length}`);
    const b = () => calls.push("b");
    subscribeData(a);
    const stopB = subscribeData(b);
    subscribeData(a);
    replaceData(emptyData());
    expect(calls).toEqual(["a:0", "b"]);
    stopB();
    replaceData(emptyData());
    expect(calls).toEqual(["a:0", "b", "a:0"]);
  });

  it("lets a flag set around replaceData be seen by the listener", async () => {
    const { subscribeData, replaceData } = await startStore();
    let applying = false;
    const seen: boolean[] = [];
    subscribeData(() => seen.push(applying));
    applying = true;
    replaceData(base());
    applying = false;
    expect(seen).toEqual([true]);
    expect(stored()).toEqual(base());
  });

  it("still tells the other listeners when one throws", async () => {
    const { subscribeData, replaceData, getData } = await startStore();
    const after = vi.fn();
    subscribeData(() => {
      throw new Error("boom");
    });
    subscribeData(after);
    expect(() => replaceData(base())).toThrow("boom");
    expect(after).toHaveBeenCalledOnce();
    expect(getData()).toEqual(base());
  });

  it("ignores a failed write and writes the whole document on the next commit", async () => {
    const { plannerActions, getData } = await storeWith(base());
    const spy = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    plannerActions.addIdea("一");
    expect(getData().ideas).toHaveLength(1);
    expect(stored().ideas).toHaveLength(0);
    spy.mockRestore();
    plannerActions.addIdea("二");
    expect(stored()).toEqual(getData());
  });

  it("writes and notifies for an unknown id, without re-rendering views", async () => {
    const { plannerActions, subscribeData, useData, getData } = await storeWith(base());
    const listener = vi.fn();
    subscribeData(listener);
    let renders = 0;
    const { result } = renderHook(() => {
      renders += 1;
      return useData();
    });
    const before = getData();
    expect(result.current).toBe(before);
    const rendersBefore = renders;
    localStorage.removeItem(key);
    act(() => plannerActions.toggleDone("nobody"));
    expect(getData()).toBe(before);
    expect(listener).toHaveBeenCalledOnce();
    expect(stored()).toEqual(before);
    expect(renders).toBe(rendersBefore);

    act(() => plannerActions.toggleDone("f1"));
    expect(renders).toBe(rendersBefore + 1);
    expect(result.current.items[0].done).toBe(true);
  });
});

describe("done marks and sessions", () => {
  it("toggleDone adds the planned session, and removes every session of the item", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.toggleDone("f1");
    expect(getData().items[0].done).toBe(true);
    expect(getData().sessions).toEqual([
      {
        id: expect.any(String),
        title: "第 4 章习题",
        start: at(2025, 3, 4, 10),
        end: at(2025, 3, 4, 10, 50),
        subjectId: "math",
        itemId: "f1",
      },
    ]);
    plannerActions.recordFocus("f1", at(2025, 3, 4, 12), at(2025, 3, 4, 12, 30));
    expect(getData().sessions).toHaveLength(2);
    expect(getData().items[0].done).toBe(true);
    plannerActions.toggleDone("f1");
    expect(getData().items[0].done).toBe(false);
    expect(getData().sessions).toEqual([]);
  });

  it("recordFocus credits any kind, marks done, and ignores a vanished item", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.recordFocus("l1", 1000, 2000);
    expect(getData().items[1].done).toBe(true);
    expect(getData().sessions).toEqual([
      {
        id: expect.any(String),
        title: "买书",
        start: 1000,
        end: 2000,
        subjectId: "math",
        itemId: "l1",
      },
    ]);
    const before = getData();
    plannerActions.recordFocus("gone", 1000, 2000);
    expect(getData()).toBe(before);
  });

  it("toggleDone of a life item leaves the sessions alone", async () => {
    const { plannerActions, getData } = await storeWith(base());
    const sessions = getData().sessions;
    plannerActions.toggleDone("l1");
    expect(getData().items[1].done).toBe(true);
    expect(getData().sessions).toBe(sessions);
  });

  const old = { id: "s0", title: "旧", start: 1, end: 2, subjectId: "math", itemId: "f1" };
  it.each([
    ["done unchanged", [], { title: "改名" }, 0],
    ["done unchanged with a session", [old], { title: "改名" }, 1],
    ["done set", [], { done: true }, 1],
    ["done set while a session exists", [old], { done: true }, 1],
  ])("saveItem of an existing focus item, %s", async (_name, sessions, change, count) => {
    const { plannerActions, getData } = await storeWith(base({ sessions }));
    plannerActions.saveItem({ ...getData().items[0], ...change });
    expect(getData().items[0]).toMatchObject(change);
    expect(getData().sessions).toHaveLength(count);
    if (sessions.length) expect(getData().sessions[0]).toEqual(old);
  });

  it("saveItem moving a done focus item leaves its session at the old times", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.toggleDone("f1");
    const session = getData().sessions[0];
    plannerActions.saveItem({ ...getData().items[0], start: at(2025, 3, 6, 9) });
    expect(getData().items[0]).toMatchObject({ start: at(2025, 3, 6, 9), done: true });
    expect(getData().sessions).toEqual([session]);
  });

  it("saveItem clearing done removes the sessions; a new item is appended as given", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.toggleDone("f1");
    plannerActions.saveItem({ ...getData().items[0], done: false });
    expect(getData().sessions).toEqual([]);
    const fresh = focus({ id: "new", done: true });
    plannerActions.saveItem(fresh);
    expect(getData().items[2]).toEqual(fresh);
    expect(getData().sessions).toEqual([]);
  });

  it("deleteItem removes the item and its sessions only", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.toggleDone("f1");
    plannerActions.recordFocus("l1", 1, 2);
    plannerActions.deleteItem("f1");
    expect(getData().items.map((i) => i.id)).toEqual(["l1"]);
    expect(getData().sessions.map((s) => s.itemId)).toEqual(["l1"]);
  });
});

describe("moving items", () => {
  it.each([
    [
      "postpone by 60 across midnight",
      at(2025, 3, 4, 23, 30),
      { postpone: 60 },
      at(2025, 3, 5, 0, 30),
    ],
    ["postpone by 15", at(2025, 3, 4, 10), { postpone: 15 }, at(2025, 3, 4, 10, 15)],
    [
      "postpone across spring forward",
      at(2025, 3, 30, 1, 30),
      { postpone: 60 },
      at(2025, 3, 30, 3, 30),
    ],
    [
      "to tomorrow across spring forward",
      at(2025, 3, 29, 9),
      { tomorrow: true },
      at(2025, 3, 30, 9),
    ],
  ])("%s", async (_name, start, how, expected) => {
    const { plannerActions, getData } = await storeWith(
      base({ items: [focus({ start, done: true })] }),
    );
    if ("postpone" in how) plannerActions.postpone("f1", how.postpone);
    else plannerActions.toTomorrow("f1");
    expect(getData().items[0]).toMatchObject({ start: expected, done: true, duration: 50 });
  });
});

describe("records", () => {
  it("saves and deletes quizzes and ideas in their places", async () => {
    const { plannerActions, getData } = await storeWith(base());
    const quiz = { id: "q1", title: "小测", date: 5, readiness: 0.5, subjectId: null };
    plannerActions.saveQuiz(quiz);
    plannerActions.saveQuiz({ ...quiz, id: "q2" });
    plannerActions.saveQuiz({ ...quiz, readiness: 0.8 });
    expect(getData().quizzes.map((q) => [q.id, q.readiness])).toEqual([
      ["q1", 0.8],
      ["q2", 0.5],
    ]);
    plannerActions.deleteQuiz("q1");
    expect(getData().quizzes.map((q) => q.id)).toEqual(["q2"]);

    vi.spyOn(Date, "now").mockReturnValue(12345);
    plannerActions.addIdea("一");
    plannerActions.addIdea("二");
    expect(getData().ideas.map((i) => [i.text, i.createdAt])).toEqual([
      ["二", 12345],
      ["一", 12345],
    ]);
    plannerActions.deleteIdea(getData().ideas[0].id);
    expect(getData().ideas.map((i) => i.text)).toEqual(["一"]);
  });

  it("setSettings replaces only the given members", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.setSettings({ goal: 270 });
    plannerActions.setSettings({ wake: 420, bedtime: undefined });
    expect(getData().settings).toEqual({ goal: 270, bedtime: 1410, wake: 420 });
  });

  it("wipe keeps the settings; loadSample twice gives two sets with new ids", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.setSettings({ goal: 300 });
    plannerActions.wipe();
    expect(getData()).toEqual({
      ...emptyData(),
      settings: { goal: 300, bedtime: 1410, wake: 450 },
    });
    plannerActions.loadSample();
    plannerActions.loadSample();
    const data = getData();
    expect(data.subjects.map((s) => s.order)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(new Set(data.subjects.map((s) => s.id)).size).toBe(10);
    expect(new Set(data.items.map((i) => i.id)).size).toBe(16);
    expect(data.settings.goal).toBe(300);
  });
});

describe("timetable actions", () => {
  const term: Term = { id: "t1", name: "春季", startDate: "2025-03-03", endDate: "2025-03-16" };
  const row = (over: Partial<Slot> = {}): Slot => ({
    id: "r1",
    termId: "",
    subjectId: "math",
    title: "",
    weekday: 1,
    start: 480,
    end: 575,
    location: "",
    ...over,
  });
  const lessonIds = (d: PlannerData) =>
    d.items.filter((i) => i.id.startsWith("lesson-")).map((i) => i.id);

  it("saveTerm then setSlots generates lessons; setSlots keeps other terms' slots first", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.saveTerm(term);
    expect(lessonIds(getData())).toEqual([]);
    plannerActions.saveTerm({ ...term, id: "t2" });
    plannerActions.setSlots("t2", [row({ id: "other", weekday: 2 })]);
    plannerActions.setSlots("t1", [row()]);
    expect(getData().slots.map((s) => [s.id, s.termId])).toEqual([
      ["other", "t2"],
      ["r1", "t1"],
    ]);
    expect(lessonIds(getData())).toEqual([
      "lesson-other-20250304",
      "lesson-other-20250311",
      "lesson-r1-20250303",
      "lesson-r1-20250310",
    ]);
    plannerActions.setSlots("t2", []);
    expect(getData().slots.map((s) => s.id)).toEqual(["r1"]);
    expect(lessonIds(getData())).toEqual(["lesson-r1-20250303", "lesson-r1-20250310"]);
  });

  it("deleteSubject clears every reference and retitles derived lessons, keeping done", async () => {
    const { plannerActions, getData } = await storeWith(
      base({ quizzes: [{ id: "q", title: "测", date: 1, readiness: 0, subjectId: "math" }] }),
    );
    plannerActions.saveTerm(term);
    plannerActions.setSlots("t1", [row()]);
    plannerActions.toggleDone("lesson-r1-20250303");
    plannerActions.toggleDone("f1");
    plannerActions.deleteSubject("math");
    const d = getData();
    expect(d.subjects).toEqual([]);
    expect(d.slots[0].subjectId).toBeNull();
    expect(d.quizzes[0].subjectId).toBeNull();
    expect(d.sessions[0].subjectId).toBeNull();
    expect(d.items.every((i) => i.subjectId === null)).toBe(true);
    expect(d.items.find((i) => i.id === "lesson-r1-20250303")).toMatchObject({
      title: "课 上课",
      done: true,
    });
  });

  it("saveSubject renames derived lessons; deleteTerm drops its slots and lessons", async () => {
    const { plannerActions, getData } = await storeWith(base());
    plannerActions.saveTerm(term);
    plannerActions.setSlots("t1", [row()]);
    plannerActions.toggleDone("lesson-r1-20250310");
    plannerActions.saveSubject({ ...getData().subjects[0], name: "数分" });
    expect(
      getData()
        .items.filter((i) => i.kind === "lesson")
        .map((i) => i.title),
    ).toEqual(["数分 上课", "数分 上课"]);
    plannerActions.deleteTerm("t1");
    expect(getData().terms).toEqual([]);
    expect(getData().slots).toEqual([]);
    expect(lessonIds(getData())).toEqual([]);
    expect(getData().items.map((i) => i.id)).toEqual(["f1", "l1"]);
  });
});
