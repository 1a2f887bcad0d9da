import { describe, expect, test } from "vitest";
import { arcSweep, dialAngle, dialPoint, goalFraction } from "./dialGeometry";
import { dialSize, nowStatus, todayModel, upNextSubline, weekMinutes } from "./model";
import { formatOneDecimal } from "../../planner";
import { at, doc, item, quiz, session, subject } from "../../testing";

const titles = (items: { title: string }[]) => items.map((i) => i.title);

describe("todayModel: which item is on now", () => {
  const cases = [
    {
      name: "a running item wins over an overdue one",
      now: at("10:00"),
      items: [
        item({ title: "卡片", start: at("08:00"), duration: 30 }),
        item({ title: "买菜", start: at("09:30"), duration: 60, kind: "life" }),
        item({ title: "线代课", start: at("14:00"), duration: 45, kind: "lesson" }),
      ],
      current: "买菜",
      upNext: ["卡片", "线代课"],
      done: [],
      remaining: 3,
    },
    {
      name: "only an overdue item is left",
      now: at("20:00"),
      items: [item({ title: "复盘", start: at("17:30"), duration: 30 })],
      current: "复盘",
      upNext: [],
      done: [],
      remaining: 1,
    },
    {
      name: "a ticked item that has not started counts as done",
      now: at("10:00"),
      items: [item({ title: "跑步", start: at("15:00"), done: true })],
      current: null,
      upNext: [],
      done: ["跑步"],
      remaining: 0,
    },
    {
      name: "an ended lesson counts as done without a tick",
      now: at("10:00"),
      items: [
        item({ title: "高数课", start: at("08:00"), duration: 95, kind: "lesson" }),
        item({ title: "习题", start: at("11:00") }),
      ],
      current: "习题",
      upNext: [],
      done: ["高数课"],
      remaining: 1,
    },
    {
      name: "other days are left out and equal starts keep document order",
      now: at("09:00"),
      items: [
        item({ title: "昨天", start: at("10:00", "2025-03-11") }),
        item({ title: "甲", start: at("12:00") }),
        item({ title: "乙", start: at("11:00") }),
        item({ title: "丙", start: at("12:00") }),
        item({ title: "明天", start: at("00:00", "2025-03-13") }),
      ],
      current: "乙",
      upNext: ["甲", "丙"],
      done: [],
      remaining: 3,
    },
  ];

  test.each(cases)("$name", ({ now, items, current, upNext, done, remaining }) => {
    const model = todayModel(doc({ items }), now);
    expect(model.current?.title ?? null).toBe(current);
    expect(titles(model.upNext)).toEqual(upNext);
    expect(titles(model.done)).toEqual(done);
    expect(model.remaining).toBe(remaining);
  });
});

describe("todayModel: headline", () => {
  const open = (n: number) =>
    Array.from({ length: n }, (_, i) => item({ title: `事${i}`, start: at("12:00") + i * 60_000 }));
  const cases = [
    {
      name: "empty day, Ctrl",
      items: [],
      mod: "Ctrl",
      lines: ["今天还没有安排，", "按 CtrlN 加一件小事。"],
    },
    {
      name: "empty day, ⌘",
      items: [],
      mod: "⌘",
      lines: ["今天还没有安排，", "按 ⌘N 加一件小事。"],
    },
    {
      name: "all done",
      items: [item({ start: at("08:00"), done: true })],
      mod: "Ctrl",
      lines: ["今天的事都做完了，", "早点休息。"],
    },
    {
      name: "two open",
      items: open(2),
      mod: "Ctrl",
      lines: ["今天还剩两件事，", "先把「事0」做完。"],
    },
    {
      name: "twelve open",
      items: open(12),
      mod: "Ctrl",
      lines: ["今天还剩12件事，", "先把「事0」做完。"],
    },
  ];
  test.each(cases)("$name", ({ items, mod, lines }) => {
    expect(todayModel(doc({ items }), at("10:00"), mod).headline).toEqual(lines);
  });

  test("an empty day has only the sleep arc", () => {
    const model = todayModel(doc(), at("10:00"));
    expect(model.today).toEqual([]);
    expect(model.arcs.map((a) => a.key)).toEqual(["sleep"]);
  });
});

describe("todayModel: arcs", () => {
  test("sleep comes first, then one arc per item of today", () => {
    const late = item({ id: "late", start: at("23:30"), duration: 90, kind: "lesson" });
    const model = todayModel(doc({ items: [late] }), at("10:00"));
    expect(model.arcs).toEqual([
      { key: "sleep", start: 1410, end: 450, color: "#3A3A8C", opacity: 1, glow: false },
      { key: "late", start: 1410, end: 1500, color: "#8E8E93", opacity: 1, glow: true },
    ]);
  });

  test("colour, opacity and glow follow current and completed", () => {
    const math = subject({ id: "math", color: "#FF9F0A" });
    const gone = item({ id: "gone", start: at("10:30"), subjectId: "deleted" });
    const errand = item({ id: "errand", start: at("09:45"), kind: "life", subjectId: "math" });
    const mathItem = item({ id: "m", start: at("13:00"), subjectId: "math" });
    const data = doc({ subjects: [math], items: [gone, errand, mathItem] });
    const arc = (now: number, key: string) => todayModel(data, now).arcs.find((a) => a.key === key);

    // 10:00: the errand runs (grey, glowing); the subjectless focus item waits.
    expect(arc(at("10:00"), "errand")).toMatchObject({ color: "#AEAEB2", opacity: 1, glow: true });
    expect(arc(at("10:00"), "gone")).toMatchObject({ color: "#5E5CE6", opacity: 0.4, glow: false });
    // 10:40: the subjectless focus item is current and glows in its own colour.
    expect(arc(at("10:40"), "gone")).toMatchObject({ color: "#7D7BFF", opacity: 1, glow: true });
    expect(arc(at("10:40"), "m")).toMatchObject({ color: "#FF9F0A", opacity: 0.4 });
    // Once ticked it is drawn at full strength in the plain fallback colour.
    const ticked = doc({ ...data, items: [{ ...gone, done: true }, errand, mathItem] });
    const done = todayModel(ticked, at("10:40")).arcs.find((a) => a.key === "gone");
    expect(done).toMatchObject({ color: "#5E5CE6", opacity: 1, glow: false });
    expect(todayModel(ticked, at("10:40")).current?.id).toBe("m");
  });
});

describe("todayModel: sleep and focus minutes", () => {
  test.each([
    { bedtime: 1410, wake: 450, hours: 8, text: "8" },
    { bedtime: 1380, wake: 450, hours: 8.5, text: "8.5" },
    { bedtime: 60, wake: 480, hours: 7, text: "7" },
    { bedtime: 420, wake: 420, hours: 24, text: "24" },
  ])("bedtime $bedtime, wake $wake: $hours h", ({ bedtime, wake, hours, text }) => {
    const model = todayModel(doc({ settings: { goal: 240, bedtime, wake } }), at("10:00"));
    expect(model.sleepHours).toBe(hours);
    expect(formatOneDecimal(model.sleepHours)).toBe(text);
  });

  test("one decimal, halves up, no trailing zero", () => {
    expect([7.25, 7.04, 8.0, 23.95, 69 / 60].map(formatOneDecimal)).toEqual([
      "7.3",
      "7",
      "8",
      "24",
      "1.2",
    ]);
  });

  test("sessions count whole for the day they start on, rounded after summing", () => {
    const sessions = [
      session(at("08:00"), 20.5),
      session(at("09:00"), 20.5),
      session(at("23:30"), 90),
      session(at("23:00", "2025-03-11"), 120),
    ];
    expect(todayModel(doc({ sessions }), at("10:00")).focusMinutes).toBe(131);
    expect(todayModel(doc({ sessions }), at("10:00", "2025-03-13")).focusMinutes).toBe(0);
  });

  test("a 25-hour day when the clocks go back holds its late evening", () => {
    // Europe/Berlin leaves summer time on 2025-10-26.
    const day = "2025-10-26";
    const items = [
      item({ title: "早", start: at("00:30", day) }),
      item({ title: "晚", start: at("23:30", day) }),
      item({ title: "次日", start: at("00:10", "2025-10-27") }),
    ];
    const sessions = [session(at("23:00", day), 45), session(at("00:05", "2025-10-27"), 30)];
    const model = todayModel(doc({ items, sessions }), at("12:00", day));
    expect(at("00:00", "2025-10-27") - at("00:00", day)).toBe(25 * 3_600_000);
    expect(titles(model.today)).toEqual(["早", "晚"]);
    expect(model.focusMinutes).toBe(45);
    expect(model.arcs.map((a) => a.start)).toEqual([1410, 30, 1410]);
  });

  test("quizzes from the start of today on, earliest first", () => {
    const quizzes = [
      quiz({ title: "后", date: at("09:00", "2025-03-20") }),
      quiz({ title: "昨", date: at("09:00", "2025-03-11") }),
      quiz({ title: "今早", date: at("08:00") }),
    ];
    expect(titles(todayModel(doc({ quizzes }), at("15:00")).quizzes)).toEqual(["今早", "后"]);
  });
});

describe("dial geometry", () => {
  test.each([
    [720, 0],
    [1080, 90],
    [0, 180],
    [360, 270],
    [-30, 172.5],
    [1440.5, 180.125],
    [2160, 0],
  ])("dialAngle(%s) = %s°", (minute, degrees) => {
    expect(dialAngle(minute)).toBeCloseTo(degrees, 9);
  });

  test("dialPoint puts noon at the top and 18:00 at the right", () => {
    const top = dialPoint(720, 100);
    const right = dialPoint(1080, 100);
    expect(top.x).toBeCloseTo(200);
    expect(top.y).toBeCloseTo(100);
    expect(right.x).toBeCloseTo(300);
    expect(right.y).toBeCloseTo(200);
  });

  test.each([
    { name: "sleep 23:30 to 07:30", key: "sleep", start: 1410, end: 450, sweep: 120 },
    { name: "sleep with bedtime equal to wake", key: "sleep", start: 420, end: 420, sweep: 360 },
    { name: "item across noon", key: "a", start: 690, end: 750, sweep: 15 },
    { name: "item past midnight", key: "a", start: 1410, end: 1500, sweep: 22.5 },
    { name: "item of zero minutes", key: "a", start: 600, end: 600, sweep: 0 },
    { name: "item of negative minutes", key: "a", start: 600, end: 570, sweep: 0 },
    { name: "item longer than a day", key: "a", start: 600, end: 2600, sweep: 360 },
    { name: "item of no readable length", key: "a", start: 600, end: NaN, sweep: 0 },
  ])("arc sweep: $name", ({ key, start, end, sweep }) => {
    expect(arcSweep({ key, start, end })).toBeCloseTo(sweep, 9);
  });

  test.each([
    [0, 240, 0],
    [60, 240, 0.25],
    [300, 240, 1],
    [0, 0, 0],
    [3, 0, 1],
  ])("goal ring for %s of %s minutes: %s", (focus, goal, fraction) => {
    expect(goalFraction(focus, goal)).toBe(fraction);
  });

  test.each([
    [300, 900, 292],
    [2000, 2000, 470],
    [100, 100, 240],
    [600, 400, 392],
  ])("dial size for a stage %s × %s: %s", (w, h, size) => {
    expect(dialSize(w, h)).toBe(size);
  });
});

describe("now card status", () => {
  const it = item({ start: at("10:00"), duration: 30 });
  test.each([
    { name: "in 30 seconds", now: it.start - 30_000, text: "马上开始", late: false },
    { name: "in exactly a minute", now: it.start - 60_000, text: "马上开始", late: false },
    { name: "in 61 seconds", now: it.start - 61_000, text: "2 分钟后开始", late: false },
    { name: "in 59.5 minutes", now: it.start - 3_570_000, text: "10:00 开始", late: false },
    { name: "at the start", now: it.start, text: "进行中 · 还剩 30 分钟", late: false },
    {
      name: "10 min 20 s left",
      now: it.start + 19 * 60_000 + 40_000,
      text: "进行中 · 还剩 11 分钟",
      late: false,
    },
    {
      name: "at the exact end",
      now: it.start + 30 * 60_000,
      text: "时间过了，还没完成",
      late: true,
    },
  ])("$name", ({ now, text, late }) => {
    expect(nowStatus(it, now)).toEqual({ text, late });
  });
});

describe("up-next sub-line", () => {
  const guitar = subject({ id: "g", name: "吉他", kind: "hobby" });
  const math = subject({ id: "m", name: "高数" });
  const row = (subjectId: string | null, kind: "focus" | "life" = "focus") =>
    item({ start: at("20:30"), subjectId, kind });

  test.each([
    {
      name: "last played two calendar days back",
      last: at("21:00", "2025-03-10"),
      now: at("10:00"),
      sub: "吉他",
    },
    {
      name: "three calendar days back, under 72 hours",
      last: at("23:30", "2025-03-09"),
      now: at("00:30"),
      sub: "吉他 · 已经 3 天没碰了",
    },
    {
      name: "nine days back",
      last: at("21:00", "2025-03-03"),
      now: at("10:00"),
      sub: "吉他 · 已经 9 天没碰了",
    },
  ])("hobby $name", ({ last, now, sub }) => {
    const data = doc({ subjects: [guitar], sessions: [session(last - 30 * 60_000, 30, "g")] });
    expect(upNextSubline(data, row("g"), now)).toBe(sub);
  });

  test("a hobby never played, a course left alone, no subject and a deleted one", () => {
    const old = session(at("10:00", "2025-02-01"), 30, "m");
    const data = doc({ subjects: [guitar, math], sessions: [old] });
    expect(upNextSubline(data, row("g"), at("10:00"))).toBe("吉他");
    expect(upNextSubline(data, row("m"), at("10:00"))).toBe("高数");
    expect(upNextSubline(data, row(null, "life"), at("10:00"))).toBe("生活");
    expect(upNextSubline(data, row("deleted"), at("10:00"))).toBe("专注");
  });
});

test("week minutes run from Monday 00:00 for seven calendar days, per subject", () => {
  // 2025-03-10 is a Monday.
  const sessions = [
    session(at("00:00", "2025-03-10"), 30, "a"),
    session(at("23:50", "2025-03-16"), 45, "a"),
    session(at("00:00", "2025-03-17"), 60, "a"),
    session(at("23:00", "2025-03-09"), 60, "a"),
    session(at("12:00"), 15, "b"),
  ];
  const data = doc({ sessions });
  expect(weekMinutes(data, "a", at("10:00"))).toBe(75);
  expect(weekMinutes(data, "b", at("10:00"))).toBe(15);
});
