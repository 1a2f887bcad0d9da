import { afterEach, describe, expect, it, vi } from "vitest";
import {
  emptyData,
  isCompleted,
  itemColor,
  itemEnd,
  itemKindLabels,
  lastSessionEnd,
  loadData,
  newId,
  plannerStorageKey,
  sampleData,
  subjectKindLabels,
  subjectOf,
  subjectPalette,
  type Item,
  type PlannerData,
} from "./data";
import { at, item as buildItem } from "../testing";

const item = (over: Partial<Item> = {}) =>
  buildItem({ id: "i1", title: "t", start: at(2025, 3, 4, 9), ...over });

afterEach(() => {
  vi.restoreAllMocks();
});

describe("records and tables", () => {
  it("makes an empty version-1 document with default settings", () => {
    const a = emptyData();
    expect(a).toEqual({
      version: 1,
      subjects: [],
      items: [],
      sessions: [],
      quizzes: [],
      ideas: [],
      terms: [],
      slots: [],
      settings: { goal: 240, bedtime: 1410, wake: 450 },
    });
    expect(emptyData().settings).not.toBe(a.settings);
  });

  it("keeps the fixed tables in their order", () => {
    expect(subjectPalette).toHaveLength(10);
    expect(subjectPalette[0]).toBe("#5E5CE6");
    expect(subjectPalette[9]).toBe("#FF6482");
    expect(Object.entries(itemKindLabels)).toEqual([
      ["focus", "专注"],
      ["lesson", "上课"],
      ["life", "生活"],
    ]);
    expect(subjectKindLabels).toEqual({ course: "课程", hobby: "爱好" });
  });

  it("makes UUID ids, and a base-36 id where the platform has none", () => {
    const ids = new Set(Array.from({ length: 50 }, newId));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-/);

    vi.stubGlobal("crypto", {});
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    try {
      const id = newId();
      expect(id).toMatch(/^[0-9a-z]+$/);
      expect(id.endsWith((1_700_000_000_000).toString(36))).toBe(true);
      expect(id.length).toBeGreaterThan(12);
    } finally {
      vi.unstubAllGlobals();
    }
  });
});

describe("selectors", () => {
  const data: PlannerData = {
    ...emptyData(),
    subjects: [
      { id: "s1", name: "数学", color: "#FF9F0A", kind: "course", order: 0 },
      { id: "s1", name: "重复", color: "#000000", kind: "course", order: 1 },
    ],
    sessions: [
      { id: "a", title: "", start: 1, end: 500, subjectId: "s1", itemId: null },
      { id: "b", title: "", start: 2, end: 900, subjectId: "s1", itemId: null },
      { id: "c", title: "", start: 3, end: 9999, subjectId: "other", itemId: null },
    ],
  };

  it("computes the end of an item", () => {
    expect(itemEnd(item({ start: 1000, duration: 25 }))).toBe(1000 + 25 * 60_000);
  });

  it.each([
    ["unticked lesson ending now", item({ kind: "lesson" }), itemEnd(item()), true],
    ["unticked lesson still running", item({ kind: "lesson" }), itemEnd(item()) - 1, false],
    ["unticked focus item long over", item(), itemEnd(item()) + 86_400_000, false],
    ["unticked life item long over", item({ kind: "life" }), itemEnd(item()) + 1, false],
    ["ticked focus item ahead", item({ done: true }), 0, true],
  ])("isCompleted: %s", (_name, it_, now, expected) => {
    expect(isCompleted(it_, now)).toBe(expected);
  });

  it("looks subjects up by id, first one wins, empty and null are none", () => {
    expect(subjectOf(data, "s1")?.name).toBe("数学");
    expect(subjectOf(data, "")).toBeUndefined();
    expect(subjectOf(data, null)).toBeUndefined();
    expect(subjectOf(data, "gone")).toBeUndefined();
  });

  it.each([
    ["lesson with a subject", item({ kind: "lesson", subjectId: "s1" }), "#8E8E93"],
    ["life item with a subject", item({ kind: "life", subjectId: "s1" }), "#AEAEB2"],
    ["focus item with a subject", item({ subjectId: "s1" }), "#FF9F0A"],
    ["focus item whose subject was deleted", item({ subjectId: "gone" }), "#5E5CE6"],
    ["focus item without subject", item(), "#5E5CE6"],
  ])("itemColor: %s", (_name, it_, color) => {
    expect(itemColor(data, it_)).toBe(color);
  });

  it("finds the latest session end of a subject", () => {
    expect(lastSessionEnd(data, "s1")).toBe(900);
    expect(lastSessionEnd(data, "none")).toBeNull();
  });
});

describe("loadData", () => {
  const store = (text: string) => localStorage.setItem(plannerStorageKey, text);

  it("is absent with no value, an empty text, or a failing read", () => {
    expect(loadData()).toEqual({ kind: "absent" });
    store("");
    expect(loadData()).toEqual({ kind: "absent" });
    store(JSON.stringify(emptyData()));
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    expect(loadData()).toEqual({ kind: "absent" });
  });

  it.each([
    "{not json",
    "null",
    "false",
    "0",
    "[]",
    '"text"',
    "{}",
    '{"version":2,"items":[]}',
    '{"version":"1"}',
    '{"version":1,"items":"oops"}',
    '{"version":1,"sessions":{}}',
  ])("%s is unreadable and keeps its text", (text) => {
    store(text);
    expect(loadData()).toEqual({ kind: "unreadable", text });
    expect(localStorage.getItem(plannerStorageKey)).toBe(text);
  });

  it("reads a document, giving missing or null terms and slots empty lists", () => {
    const { terms: _t, slots: _s, ...rest } = sampleData(at(2025, 3, 4, 12));
    store(JSON.stringify({ ...rest, terms: null }));
    const outcome = loadData();
    expect(outcome.kind).toBe("document");
    if (outcome.kind !== "document") return;
    expect(outcome.data.terms).toEqual([]);
    expect(outcome.data.slots).toEqual([]);
    expect(outcome.data.items).toEqual(rest.items);
    expect(outcome.data.settings).toEqual(rest.settings);
  });

  it("repairs a version-1 document missing lists or settings, keeping what it has", () => {
    store(
      JSON.stringify({ version: 1, ideas: [{ id: "x", text: "想法", createdAt: 5 }], extra: 7 }),
    );
    const outcome = loadData();
    expect(outcome).toEqual({
      kind: "document",
      data: {
        ...emptyData(),
        ideas: [{ id: "x", text: "想法", createdAt: 5 }],
        extra: 7,
      },
      repaired: true,
    });
  });

  it.each<[string, (doc: Record<string, unknown>) => void, boolean]>([
    ["an intact document", () => {}, false],
    ["an intact document with a member of its own", (d) => (d.extra = 7), false],
    ["missing slots", (d) => delete d.slots, true],
    ["null terms", (d) => (d.terms = null), true],
    ["a setting missing", (d) => delete (d.settings as Record<string, unknown>).wake, true],
    ["no settings", (d) => delete d.settings, true],
    ["a record dropped", (d) => (d.ideas as unknown[]).push({ text: "无 id" }), true],
    ["a record mended", (d) => ((d.items as Record<string, unknown>[])[0].title = 5), true],
  ])("tells whether loading changed %s", (_name, change, repaired) => {
    const doc = JSON.parse(JSON.stringify(sampleData(at(2025, 3, 4, 12))));
    change(doc);
    store(JSON.stringify(doc));
    const outcome = loadData();
    expect(outcome.kind === "document" && outcome.repaired).toBe(repaired);
  });

  const slotRow = { id: "s", termId: "t", subjectId: null, title: "", location: "" };
  it.each([
    ["a list element that is no record", "items", [null, 3, "x", []], []],
    ["a record without an id", "ideas", [{ text: "想法", createdAt: 1 }], []],
    [
      "an idea whose text is an object",
      "ideas",
      [{ id: "i", text: { a: 1 }, createdAt: 9 }],
      [{ id: "i", text: "", createdAt: 9 }],
    ],
    [
      "an item with an unknown kind and a text start",
      "items",
      [{ id: "x", title: "读书", note: "", start: "8", duration: 30, kind: "??", done: 0 }],
      [
        {
          id: "x",
          title: "读书",
          note: "",
          start: 0,
          duration: 30,
          kind: "focus",
          done: false,
          subjectId: null,
        },
      ],
    ],
    [
      "a row whose weekday is a text",
      "slots",
      [{ ...slotRow, weekday: "a", start: 480, end: 575 }],
      [],
    ],
    ["a row on weekday 8", "slots", [{ ...slotRow, weekday: 8, start: 480, end: 575 }], []],
    [
      "a row with a fraction of a minute",
      "slots",
      [{ ...slotRow, weekday: 1, start: 480.5, end: 575 }],
      [],
    ],
    ["a row without an end", "slots", [{ ...slotRow, weekday: 1, start: 480 }], []],
    [
      "a sound row",
      "slots",
      [{ ...slotRow, weekday: 7, start: 1380, end: 1500 }],
      [{ ...slotRow, weekday: 7, start: 1380, end: 1500 }],
    ],
  ])("repairs or drops %s", (_what, list, stored, loaded) => {
    store(JSON.stringify({ ...emptyData(), [list]: stored }));
    const outcome = loadData();
    expect(outcome.kind === "document" && outcome.data[list as "items"]).toEqual(loaded);
  });

  it("keeps sound records as they are, one by one", () => {
    const data = sampleData(at(2025, 3, 4, 12));
    store(JSON.stringify({ ...data, ideas: [...data.ideas, null] }));
    const outcome = loadData();
    expect(outcome.kind === "document" && outcome.data).toEqual(data);
  });

  it.each([
    [{ goal: 300 }, { goal: 300, bedtime: 1410, wake: 450 }],
    [
      { goal: null, bedtime: 1380, wake: "07:00" },
      { goal: 240, bedtime: 1380, wake: 450 },
    ],
    [[], { goal: 240, bedtime: 1410, wake: 450 }],
    ["x", { goal: 240, bedtime: 1410, wake: 450 }],
  ])("defaults each missing setting (%j)", (settings, expected) => {
    store(JSON.stringify({ ...emptyData(), settings }));
    const outcome = loadData();
    expect(outcome.kind === "document" && outcome.data.settings).toEqual(expected);
  });
});

describe("sampleData", () => {
  const day = at(2025, 3, 30); // the day clocks spring forward: a 23-hour day
  const titles = (d: PlannerData) => d.items.map((i) => i.title);

  it.each([
    ["00:00", day, [], 1],
    ["10:25", at(2025, 3, 30, 10, 25), ["AI 概念卡片"], 2],
    [
      "21:00",
      at(2025, 3, 30, 21),
      [
        "AI 概念卡片",
        "第 4 章习题",
        "单词复盘",
        "复习 AI 小测",
        "做两道错题",
        "爬格子，练一首曲子",
      ],
      7,
    ],
  ])("at %s marks the focus items already over as done", (_name, now, doneTitles, sessions) => {
    const data = sampleData(now);
    expect(data.items.filter((i) => i.done).map((i) => i.title)).toEqual(doneTitles);
    expect(data.sessions).toHaveLength(sessions);
    for (const item of data.items.filter((i) => i.done)) {
      expect(data.sessions.filter((s) => s.itemId === item.id)).toEqual([
        {
          id: expect.any(String),
          title: item.title,
          start: item.start,
          end: itemEnd(item),
          subjectId: item.subjectId,
          itemId: item.id,
        },
      ]);
    }
    // The guitar session four days back comes last.
    const guitar = data.sessions[data.sessions.length - 1];
    expect(guitar).toMatchObject({ title: "吉他", itemId: null, subjectId: data.subjects[4].id });
    expect(guitar.start).toBe(at(2025, 3, 26, 21));
    expect(guitar.end).toBe(at(2025, 3, 26, 21, 30));
  });

  it("builds the whole set on the day holding now", () => {
    const now = at(2025, 3, 30, 12);
    const data = sampleData(now);
    const byName = new Map(data.subjects.map((s) => [s.name, s]));
    expect(data.subjects.map((s) => [s.name, s.color, s.kind, s.order])).toEqual([
      ["AI 导论", "#5E5CE6", "course", 0],
      ["高等数学", "#FF9F0A", "course", 1],
      ["英语", "#40C8E0", "course", 2],
      ["线性代数", "#30D158", "course", 3],
      ["吉他", "#FF375F", "hobby", 4],
    ]);
    expect(titles(data)).toEqual([
      "高数课",
      "AI 概念卡片",
      "第 4 章习题",
      "单词复盘",
      "复习 AI 小测",
      "做两道错题",
      "准备下周课表",
      "爬格子，练一首曲子",
    ]);
    const lesson = data.items[0];
    expect(lesson).toMatchObject({ kind: "lesson", duration: 95, done: false, note: "" });
    expect(lesson.start).toBe(at(2025, 3, 30, 8));
    expect(lesson.subjectId).toBe(byName.get("高等数学")?.id);
    expect(lesson.id.startsWith("lesson-")).toBe(false);
    expect(data.items[4].note).toBe("闭卷做一道练习题，做完对答案");
    expect(data.items[6]).toMatchObject({ kind: "life", subjectId: null });
    expect(data.items[7].start).toBe(at(2025, 3, 30, 20, 30));

    expect(data.quizzes.map((q) => [q.title, q.date, q.readiness, q.subjectId])).toEqual([
      ["AI 导论小测", at(2025, 4, 2, 9), 0.6, byName.get("AI 导论")?.id],
      ["高数小测", at(2025, 4, 5, 9), 0.35, byName.get("高等数学")?.id],
      ["英语口语", at(2025, 4, 10, 9), 0.2, byName.get("英语")?.id],
      ["线代小测", at(2025, 4, 12, 9), 0, byName.get("线性代数")?.id],
    ]);
    expect(data.ideas.map((i) => [i.text, now - i.createdAt])).toEqual([
      ["周末要不要去图书馆自习一整天？", 3_600_000],
      ["吉他换一套新弦", 7_200_000],
      ["AI 导论的期末项目可以做个小工具", 10_800_000],
    ]);
    expect(data.terms).toEqual([]);
    expect(data.slots).toEqual([]);
    expect(data.settings).toEqual({ goal: 240, bedtime: 1410, wake: 450 });
  });

  it("adds to a deep copy of the base and leaves the base alone", () => {
    const base = sampleData(at(2025, 3, 4, 12));
    base.subjects = base.subjects.slice(0, 3);
    base.settings.goal = 300;
    const before = structuredClone(base);
    const data = sampleData(at(2025, 3, 4, 12), base);
    expect(base).toEqual(before);
    expect(data.subjects.map((s) => s.order)).toEqual([0, 1, 2, 3, 4, 5, 6, 7]);
    expect(data.subjects[0]).not.toBe(base.subjects[0]);
    expect(data.items).toHaveLength(16);
    expect(data.settings.goal).toBe(300);
    const ids = new Set(data.items.map((i) => i.id));
    expect(ids.size).toBe(16);
  });
});
