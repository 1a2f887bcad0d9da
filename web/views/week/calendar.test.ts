import { describe, expect, test } from "vitest";
import { emptyData, type Item, type PlannerData } from "../../planner";
import {
  blockColor,
  blockGeometry,
  blockTitle,
  layoutLanes,
  nowLineTop,
  termOfWeek,
  weekFigures,
  weekSpan,
} from "./calendar";
import { at, item as buildItem } from "../../testing";

const item = (clock: string, duration: number, over: Partial<Item> = {}) =>
  buildItem({ start: at(clock), duration, ...over });

const lanesOf = (items: Item[]) => layoutLanes(items).map((b) => [b.lane, b.lanes]);

describe("layoutLanes", () => {
  test.each([
    {
      name: "overlapping items share a cluster; a freed lane is reused",
      items: [item("09:00", 60), item("09:30", 60), item("10:00", 60)],
      lanes: [
        [0, 2],
        [1, 2],
        [0, 2],
      ],
    },
    {
      name: "an item at the cluster's end opens a new full-width cluster",
      items: [item("09:00", 60), item("09:30", 60), item("10:00", 60), item("11:00", 30)],
      lanes: [
        [0, 2],
        [1, 2],
        [0, 2],
        [0, 1],
      ],
    },
    {
      name: "an item before the cluster's end joins it",
      items: [item("09:00", 60), item("09:30", 60), item("10:00", 60), item("10:45", 30)],
      lanes: [
        [0, 2],
        [1, 2],
        [0, 2],
        [1, 2],
      ],
    },
    {
      name: "three at once take three lanes in order",
      items: [item("09:00", 30), item("09:00", 60), item("09:00", 45)],
      lanes: [
        [0, 3],
        [1, 3],
        [2, 3],
      ],
    },
    {
      name: "items that only touch are both full width",
      items: [item("09:00", 60), item("10:00", 60)],
      lanes: [
        [0, 1],
        [0, 1],
      ],
    },
    { name: "no items", items: [], lanes: [] },
  ])("$name", ({ items, lanes }) => {
    expect(lanesOf(items)).toEqual(lanes);
  });
});

describe("blockGeometry", () => {
  test.each([
    { clock: "07:00", minutes: 60, top: 0, height: 44 },
    { clock: "09:30", minutes: 5, top: 115, height: 18 },
    { clock: "06:30", minutes: 60, top: -23, height: 44 },
    { clock: "23:00", minutes: 120, top: 736, height: 90 },
  ])("$clock for $minutes minutes", ({ clock, minutes, top, height }) => {
    const g = blockGeometry({ item: item(clock, minutes), lane: 0, lanes: 1 });
    expect(g.top).toBeCloseTo(top);
    expect(g.height).toBeCloseTo(height);
  });

  test("the time line shows from 47 minutes on", () => {
    const h = (m: number) => blockGeometry({ item: item("10:00", m), lane: 0, lanes: 1 }).height;
    expect(h(46)).toBeLessThanOrEqual(34);
    expect(h(47)).toBeGreaterThan(34);
  });

  test("lanes split the column", () => {
    const g = blockGeometry({ item: item("10:00", 30), lane: 1, lanes: 3 });
    expect(g.leftPercent).toBeCloseTo(100 / 3);
    expect(g.widthPercent).toBeCloseTo(100 / 3);
  });
});

test("the now line starts at 07:00", () => {
  expect(nowLineTop(at("06:59"))).toBeNull();
  expect(nowLineTop(at("07:00"))).toBe(0);
  expect(nowLineTop(at("10:30"))).toBeCloseTo(161);
});

test("a week across the spring clock change has seven local midnights", () => {
  // Berlin moves its clocks on Sunday 2025-03-30.
  const week = weekSpan(at("00:00", "2025-03-24"));
  expect(week.days.map((d) => new Date(d).getDate())).toEqual([24, 25, 26, 27, 28, 29, 30]);
  expect(week.days.every((d) => new Date(d).getHours() === 0)).toBe(true);
  expect(week.end).toBe(at("00:00", "2025-03-31"));
});

describe("week figures", () => {
  const week = weekSpan(at("00:00", "2025-03-10"));
  const term = (id: string, startDate: string, endDate: string) => ({
    id,
    name: id,
    startDate,
    endDate,
  });

  test.each([
    { start: "2025-03-17", end: "2025-07-01", named: false },
    { start: "2025-01-01", end: "2025-03-10", named: true },
    { start: "2025-01-01", end: "2025-03-09", named: false },
    { start: "2025-03-16", end: "2025-03-16", named: true },
    { start: "2025-3-1", end: "2025-07-01", named: false },
  ])("a term from $start to $end", ({ start, end, named }) => {
    expect(termOfWeek([term("t", start, end)], week)?.id).toBe(named ? "t" : undefined);
  });

  test("the first overlapping term in document order names the week", () => {
    const terms = [term("b", "2025-03-12", "2025-04-01"), term("a", "2025-02-01", "2025-04-01")];
    expect(termOfWeek(terms, week)?.id).toBe("b");
  });

  test("counts generated lessons and planned focus hours of the week only", () => {
    const data: PlannerData = {
      ...emptyData(),
      items: [
        item("09:00", 95, { id: "lesson-s1-20250312", kind: "lesson" }),
        item("09:00", 95, { kind: "lesson" }),
        item("10:00", 25),
        item("11:00", 50, { done: true }),
        item("12:00", 30, { kind: "life" }),
        item("10:00", 600, { start: at("10:00", "2025-03-17") }),
        item("23:00", 600, { start: at("23:59", "2025-03-16") }),
      ],
    };
    expect(weekFigures(data, week)).toEqual({ term: undefined, lessons: 1, focusHours: "11.3" });
    expect(weekFigures(emptyData(), week)).toEqual({
      term: undefined,
      lessons: 0,
      focusHours: "0",
    });
  });

  test.each([
    [69, "1.2"],
    [63, "1.1"],
    [150, "2.5"],
    [120, "2"],
  ])("%i planned minutes read %s hours", (minutes, hours) => {
    const data = { ...emptyData(), items: [item("10:00", minutes)] };
    expect(weekFigures(data, week).focusHours).toBe(hours);
  });
});

describe("block look", () => {
  const data: PlannerData = {
    ...emptyData(),
    subjects: [{ id: "m", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 }],
  };

  test.each([
    {
      name: "a generated lesson",
      over: { id: "lesson-x-1", kind: "lesson", subjectId: "m" },
      color: "#FF9F0A",
      title: "高等数学",
    },
    {
      name: "a generated lesson of a deleted subject",
      over: { id: "lesson-x-2", kind: "lesson", subjectId: "gone", title: "线代 上课" },
      color: "#8E8E93",
      title: "线代 上课",
    },
    {
      name: "an own lesson",
      over: { kind: "lesson", subjectId: "m", title: "答疑" },
      color: "#FF9F0A",
      title: "答疑",
    },
    {
      name: "a life item",
      over: { kind: "life", subjectId: "m", title: "买菜" },
      color: "#AEAEB2",
      title: "买菜",
    },
    {
      name: "a focus item without subject",
      over: { title: "读书" },
      color: "#5E5CE6",
      title: "读书",
    },
  ] as const)("$name", ({ over, color, title }) => {
    const it = item("10:00", 60, over);
    expect(blockColor(data, it)).toBe(color);
    expect(blockTitle(data, it)).toBe(title);
  });
});
