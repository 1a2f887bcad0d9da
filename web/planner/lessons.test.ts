import { describe, expect, it } from "vitest";
import { emptyData, type Item, type PlannerData, type Slot, type Term } from "./data";
import {
  dateKey,
  generateLessons,
  isLessonId,
  isoWeekday,
  parseDate,
  reconcileLessons,
} from "./lessons";
import { at, slot, term } from "../testing";

const doc = (terms: Term[], slots: Slot[], items: Item[] = []): PlannerData => ({
  ...emptyData(),
  subjects: [{ id: "math", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 }],
  terms,
  slots,
  items,
});

const days = (data: PlannerData) =>
  [...generateLessons(data).values()].map((l) => dateKey(l.start));

describe("dates", () => {
  it.each([
    ["lesson-s1-20250901", true],
    ["lesson-", true],
    ["Lesson-s1", false],
    ["xlesson-s1", false],
    ["5c3f0c2e-1b4d-4a51-9d7e-3f1f3a0d2b11", false],
  ])("isLessonId(%j) is %s", (id, expected) => {
    expect(isLessonId(id)).toBe(expected);
  });

  it.each([
    ["2025-09-01", at(2025, 9, 1)],
    ["  2025-09-01\t", at(2025, 9, 1)],
    ["2025-13-01", at(2026, 1, 1)],
    ["2025-02-30", at(2025, 3, 2)],
    ["2025-03-30", at(2025, 3, 30)],
    ["2025-9-1", null],
    ["2025-09-01T08:00", null],
    ["25-09-01", null],
    ["", null],
  ])("parseDate(%j)", (text, expected) => {
    expect(parseDate(text)).toBe(expected);
  });

  it("reads four-digit years below 100 as written", () => {
    const t = parseDate("0099-01-05");
    expect(t === null ? null : new Date(t).getFullYear()).toBe(99);
  });

  it("writes date keys and ISO weekdays", () => {
    expect(dateKey(at(2025, 9, 1, 23, 59))).toBe("20250901");
    expect(dateKey(at(2025, 12, 31))).toBe("20251231");
    expect([1, 2, 3, 4, 5, 6, 7].map((d) => isoWeekday(at(2025, 9, d, 12)))).toEqual([
      1, 2, 3, 4, 5, 6, 7,
    ]);
  });
});

describe("generateLessons", () => {
  it.each([
    ["Monday slot, Monday start", "2025-09-01", 1, "20250901"],
    ["Sunday slot, Monday start", "2025-09-01", 7, "20250907"],
    ["Wednesday slot, Wednesday start", "2025-09-03", 3, "20250903"],
    ["Monday slot, Wednesday start", "2025-09-03", 1, "20250908"],
    ["Tuesday slot, Wednesday start", "2025-09-03", 2, "20250909"],
    ["Saturday slot, Sunday start", "2025-08-31", 6, "20250906"],
  ])("first lesson: %s", (_name, startDate, weekday, first) => {
    const data = doc([term({ startDate, endDate: "2025-12-31" })], [slot({ weekday })]);
    expect(days(data)[0]).toBe(first);
  });

  it("counts the end date and nothing after it", () => {
    const data = doc([term({ endDate: "2025-09-15" })], [slot()]);
    expect(days(data)).toEqual(["20250901", "20250908", "20250915"]);
    expect(days(doc([term({ endDate: "2025-09-14" })], [slot()]))).toEqual([
      "20250901",
      "20250908",
    ]);
    expect(days(doc([term({ endDate: "2025-08-31" })], [slot()]))).toEqual([]);
  });

  it("builds the fields and ids of each lesson", () => {
    const lessons = generateLessons(doc([term()], [slot()]));
    expect([...lessons.entries()]).toEqual([
      [
        "lesson-s1-20250901",
        {
          title: "高等数学 上课",
          note: "A101",
          start: at(2025, 9, 1, 8),
          duration: 95,
          kind: "lesson",
          subjectId: "math",
        },
      ],
      [
        "lesson-s1-20250908",
        {
          title: "高等数学 上课",
          note: "A101",
          start: at(2025, 9, 8, 8),
          duration: 95,
          kind: "lesson",
          subjectId: "math",
        },
      ],
    ]);
  });

  it.each([
    ["own title", { title: "习题课" }, "习题课", "math"],
    ["subject deleted", { subjectId: "gone" }, "课 上课", "gone"],
    ["no subject", { subjectId: null }, "课 上课", null],
    ["empty subject id", { subjectId: "" }, "课 上课", ""],
  ])("title: %s", (_name, over, title, subjectId) => {
    const first = [...generateLessons(doc([term()], [slot(over)])).values()][0];
    expect(first.title).toBe(title);
    expect(first.subjectId).toBe(subjectId);
  });

  it.each([
    [600, 600, 5],
    [600, 540, 5],
    [600, 603, 5],
    [600, 606, 6],
  ])("a slot from %i to %i lasts %i minutes", (start, end, duration) => {
    const first = [...generateLessons(doc([term()], [slot({ start, end })])).values()][0];
    expect(first.duration).toBe(duration);
  });

  it("skips slots without a term or with an unreadable date", () => {
    const data = doc(
      [term(), term({ id: "t2", startDate: "2025-9-1" }), term({ id: "t3", endDate: "soon" })],
      [
        slot({ id: "a", termId: "none" }),
        slot({ id: "b", termId: "t2" }),
        slot({ id: "c", termId: "t3" }),
      ],
    );
    expect(generateLessons(data).size).toBe(0);
  });

  it.each([
    ["a text weekday", { weekday: "a" }],
    ["weekday 0", { weekday: 0 }],
    ["weekday 2.5", { weekday: 2.5 }],
    ["a missing start", { start: undefined }],
    ["an end that is no number", { end: null }],
  ])("skips a row with %s instead of looping", (_what, over) => {
    const data = doc([term()], [slot({ id: "bad", ...(over as Partial<Slot>) }), slot()]);
    expect(days(data)).toEqual(["20250901", "20250908"]);
  });

  it("keeps the first place of a repeated id and the last fields", () => {
    const data = doc(
      [term()],
      [slot({ id: "x", weekday: 2 }), slot({ id: "y" }), slot({ id: "x", weekday: 2, start: 600 })],
    );
    const lessons = generateLessons(data);
    expect([...lessons.keys()]).toEqual([
      "lesson-x-20250902",
      "lesson-x-20250909",
      "lesson-y-20250901",
      "lesson-y-20250908",
    ]);
    expect(lessons.get("lesson-x-20250902")?.start).toBe(at(2025, 9, 2, 10));
  });

  it("keeps the wall-clock time across daylight-saving changes", () => {
    const data = doc(
      [
        term({ startDate: "2025-03-24", endDate: "2025-04-06" }),
        term({ id: "t2", startDate: "2025-10-20", endDate: "2025-11-02" }),
      ],
      [
        slot({ weekday: 7, start: 9 * 60 }),
        slot({ id: "s2", termId: "t2", weekday: 7, start: 9 * 60 }),
      ],
    );
    const starts = [...generateLessons(data).values()].map((l) => new Date(l.start));
    expect(starts.map((d) => [d.getDate(), d.getHours(), d.getMinutes()])).toEqual([
      [30, 9, 0],
      [6, 9, 0],
      [26, 9, 0],
      [2, 9, 0],
    ]);
  });
});

describe("reconcileLessons", () => {
  const own: Item = {
    id: "mine",
    title: "自习",
    note: "",
    start: at(2025, 9, 2, 19),
    duration: 60,
    kind: "focus",
    done: false,
    subjectId: "math",
  };

  it("appends missing lessons after the other items, not done", () => {
    const data = reconcileLessons(doc([term()], [slot()], [own]));
    expect(data.items.map((i) => [i.id, i.done])).toEqual([
      ["mine", false],
      ["lesson-s1-20250901", false],
      ["lesson-s1-20250908", false],
    ]);
    expect(data.items[0]).toBe(own);
    expect(Object.keys(data.items[1]).sort()).toEqual(
      ["id", "done", "title", "note", "start", "duration", "kind", "subjectId"].sort(),
    );
  });

  it("returns the very same document when everything is in line", () => {
    const data = reconcileLessons(doc([term()], [slot()], [own]));
    expect(reconcileLessons(data)).toBe(data);
    // A stored and reloaded document is in line too.
    const reloaded = JSON.parse(JSON.stringify(data)) as PlannerData;
    expect(reconcileLessons(reloaded)).toBe(reloaded);
  });

  it("keeps identity of unchanged lessons and the id, place and done mark of changed ones", () => {
    const first = reconcileLessons(doc([term()], [slot()], [own]));
    const ticked = {
      ...first,
      items: first.items.map((i) => (i.id === "lesson-s1-20250901" ? { ...i, done: true } : i)),
    };
    const moved = reconcileLessons({ ...ticked, slots: [slot({ start: 10 * 60, end: 11 * 60 })] });
    expect(moved.items.map((i) => [i.id, i.done, i.start])).toEqual([
      ["mine", false, own.start],
      ["lesson-s1-20250901", true, at(2025, 9, 1, 10)],
      ["lesson-s1-20250908", false, at(2025, 9, 8, 10)],
    ]);
    expect(moved.items[1].duration).toBe(60);

    const renamed = reconcileLessons({ ...ticked, slots: [slot()], subjects: [] });
    expect(renamed.items[1]).toMatchObject({ title: "课 上课", subjectId: "math", done: true });
    const untouched = reconcileLessons({
      ...ticked,
      slots: [slot(), slot({ id: "s2", weekday: 2 })],
    });
    expect(untouched.items[1]).toBe(ticked.items[1]);
    expect(untouched.items[2]).toBe(ticked.items[2]);
    expect(untouched.items).toHaveLength(5);
  });

  it("drops lessons that are no longer generated, done or not, and keeps own items", () => {
    const first = reconcileLessons(doc([term({ endDate: "2025-09-15" })], [slot()], [own]));
    const done = {
      ...first,
      items: first.items.map((i) => ({ ...i, done: true })),
    };
    const shorter = reconcileLessons({ ...done, terms: [term({ endDate: "2025-09-07" })] });
    expect(shorter.items.map((i) => i.id)).toEqual(["mine", "lesson-s1-20250901"]);
    const none = reconcileLessons({ ...done, slots: [] });
    expect(none.items.map((i) => i.id)).toEqual(["mine"]);
    expect(none.items[0]).toBe(done.items[0]);
  });
});
