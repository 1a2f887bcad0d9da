import { describe, expect, test } from "vitest";
import { emptyData, type Item } from "../../planner";
import { barHeight, donutArcs, weekPercent, weekStats } from "./stats";
import { at, item as buildItem, doc, quiz as buildQuiz, session } from "../../testing";

const now = at("10:00");

const item = (id: string, start: number, done = false) => buildItem({ id, title: id, start, done });
const quiz = (id: string, date: number) => buildQuiz({ id, title: id, date });

describe("weekStats", () => {
  test("an empty week against the default goal", () => {
    const s = weekStats(emptyData(), now);
    expect(s.start).toBe(at("00:00", "2025-03-10"));
    expect(s.days).toHaveLength(7);
    expect(s.days[6]).toBe(at("00:00", "2025-03-16"));
    expect(s.today).toBe(at("00:00"));
    expect(s.dayMinutes).toEqual([0, 0, 0, 0, 0, 0, 0]);
    expect([s.weekMinutes, s.weekGoal, s.barScale]).toEqual([0, 1680, 240]);
    expect([s.plans, s.donePlans, s.completion, s.lessons]).toEqual([0, 0, 0, 0]);
    expect(weekPercent(s.weekMinutes, s.weekGoal)).toBe(0);
  });

  test("sessions count for the day and week they start in", () => {
    const data = doc({
      sessions: [
        session(at("23:50", "2025-03-09"), 30), // the Sunday before: last week
        session(at("08:00", "2025-03-10"), 20.4),
        session(at("08:00", "2025-03-11"), 20.4),
        session(at("08:00"), 20.4),
        session(at("23:30", "2025-03-16"), 60), // runs into next Monday
        session(at("00:00", "2025-03-17"), 45), // next week
      ],
    });
    const s = weekStats(data, now);
    // Rounded per day: three sessions of 20.4 minutes give 60, not 61.
    expect(s.dayMinutes).toEqual([20, 20, 20, 0, 0, 0, 60]);
    expect(s.weekMinutes).toBe(120);
  });

  test("a day above the goal sets the bar scale", () => {
    const data = doc({
      sessions: [session(at("08:00"), 300), session(at("08:00", "2025-03-11"), 1)],
    });
    const s = weekStats(data, now);
    expect(s.barScale).toBe(300);
    expect(barHeight(300, s.barScale)).toBe(100);
    expect(barHeight(1, s.barScale)).toBe(4);
    expect(barHeight(0, s.barScale)).toBe(0);
    expect(weekPercent(2000, 1680)).toBe(119);
    // A goal of 0 still divides by one.
    expect(weekPercent(30, 0)).toBe(3000);
    expect(weekStats(doc({ settings: { goal: 0, bedtime: 0, wake: 0 } }), now).barScale).toBe(1);
  });

  test("plans leave generated lessons out; a user's own lesson is a plan", () => {
    const own: Item = { ...item("own", at("08:00")), kind: "lesson" };
    const data = doc({
      items: [
        item("a", at("09:00"), true),
        item("b", at("09:00", "2025-03-16")),
        own,
        item("lesson-slot-20250311", at("08:00", "2025-03-11"), true),
        item("lesson-slot-20250312", at("08:00")),
        item("old", at("09:00", "2025-03-09"), true),
      ],
    });
    const s = weekStats(data, now);
    expect([s.plans, s.donePlans, s.lessons]).toEqual([3, 1, 2]);
    expect(s.completion).toBeCloseTo(1 / 3);
  });

  test("subjects by order, with their minutes of this week only", () => {
    const data = doc({
      subjects: [
        { id: "b", name: "B", color: "#FF9F0A", kind: "course", order: 1 },
        { id: "a", name: "A", color: "#5E5CE6", kind: "hobby", order: 0 },
        { id: "c", name: "C", color: "#40C8E0", kind: "course", order: 1 },
      ],
      sessions: [
        session(at("08:00"), 30, "b"),
        session(at("09:00"), 15, "b"),
        session(at("08:00", "2025-03-03"), 90, "a"),
        session(at("11:00"), 20, null),
      ],
    });
    const s = weekStats(data, now);
    expect(s.subjects.map((x) => [x.subject.id, x.minutes])).toEqual([
      ["a", 0],
      ["b", 45],
      ["c", 0],
    ]);
    expect(s.subjectScale).toBe(45);
    expect(weekStats(doc({}), now).subjectScale).toBe(1);
  });

  test("coming quizzes from today's midnight, earliest first", () => {
    const data = doc({
      quizzes: [
        quiz("later", at("09:00", "2025-03-20")),
        quiz("yesterday", at("09:00", "2025-03-11")),
        quiz("early today", at("07:00")),
        quiz("same-a", at("09:00", "2025-03-14")),
        quiz("same-b", at("09:00", "2025-03-14")),
      ],
    });
    expect(weekStats(data, now).quizzes.map((q) => q.id)).toEqual([
      "early today",
      "same-a",
      "same-b",
      "later",
    ]);
  });
});

describe("donutArcs", () => {
  const values = (...minutes: number[]) => minutes.map((m, i) => ({ color: `c${i}`, minutes: m }));

  test.each([
    {
      name: "several shares with gaps; zero values draw nothing",
      minutes: [30, 0, 10],
      total: 40,
      arcs: [
        { index: 0, dash: 74.2, offset: 0 },
        { index: 2, dash: 24.2, offset: 75 },
      ],
    },
    {
      name: "one subject with all the time: a full circle without gap",
      minutes: [0, 60],
      total: 60,
      arcs: [{ index: 1, dash: 100, offset: 0 }],
    },
    {
      name: "time without a subject leaves the circle open",
      minutes: [30],
      total: 60,
      arcs: [{ index: 0, dash: 50, offset: 0 }],
    },
    {
      name: "a tiny share keeps a visible stub",
      minutes: [1000, 0.5],
      total: 1000.5,
      arcs: [
        { index: 0, dash: expect.closeTo(99.15, 2), offset: 0 },
        { index: 1, dash: 0.1, offset: expect.closeTo(99.95, 2) },
      ],
    },
    {
      // Three sessions of 20.4 minutes on three days: 61 for the subject, 60 for the week.
      name: "rounded subject minutes above the total: one full circle, never a negative gap",
      minutes: [61],
      total: 60,
      arcs: [{ index: 0, dash: 100, offset: 0 }],
    },
    {
      name: "shares above the total are normalised to their sum",
      minutes: [31, 31],
      total: 60,
      arcs: [
        { index: 0, dash: 49.2, offset: 0 },
        { index: 1, dash: 49.2, offset: 50 },
      ],
    },
    { name: "nothing this week", minutes: [0, 0], total: 0, arcs: [] },
  ])("$name", ({ minutes, total, arcs }) => {
    const got = donutArcs(values(...minutes), total).map(({ index, dash, offset }) => ({
      index,
      dash: typeof dash === "number" ? Math.round(dash * 1000) / 1000 : dash,
      offset,
    }));
    expect(got).toEqual(arcs);
  });
});
