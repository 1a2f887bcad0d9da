import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi, type Mock } from "vitest";
import { replaceData, type PlannerData } from "../../planner";
import { UIContext, type UIContext as UIContextValue } from "../../ui/ui-context";
import { StatsSettings } from "./StatsSettings";
import { at, doc, session } from "../../testing";

const now = at("10:00");

// The hosted panels belong to their own views and have their own tests.
vi.mock("../settings/SyncPanel", () => ({ SyncPanel: () => null }));
vi.mock("../terms/TermList", () => ({ TermList: () => null }));

const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, " ").trim();

let openEditor: Mock<UIContextValue["openEditor"]>;
let reducedMotion = true;

beforeEach(() => {
  openEditor = vi.fn();
  reducedMotion = true;
  vi.stubGlobal("matchMedia", (query: string) => ({
    matches: reducedMotion && query === "(prefers-reduced-motion: reduce)",
    media: query,
  }));
});
afterEach(() => vi.unstubAllGlobals());

function show(data: PlannerData, t = now) {
  act(() => replaceData(data));
  const view = (time: number) => (
    <UIContext.Provider value={{ now: time, openEditor, startFocus: vi.fn(), confirm: vi.fn() }}>
      <StatsSettings onEditTerm={vi.fn()} />
    </UIContext.Provider>
  );
  const result = render(view(t));
  return { ...result, at: (time: number) => result.rerender(view(time)) };
}

const focusCard = () => document.querySelector(".week-focus")!;
const ringCard = () => document.querySelector(".ring-card")!;
const card = (heading: string) =>
  screen.getByRole("heading", { name: heading }).closest<HTMLElement>(".week-card")!;

describe("StatsSettings", () => {
  test("an empty week", () => {
    const { container } = show(doc());
    expect(text(focusCard().querySelector(".big-number"))).toBe("0:00 / 28:00");
    expect(text(focusCard().querySelector(".pct"))).toBe("0%");
    const fills = [...focusCard().querySelectorAll<HTMLElement>(".week-bar-fill")];
    expect(fills.map((f) => [f.style.height, f.textContent])).toEqual(Array(7).fill(["0%", ""]));
    expect(fills.map((f) => f.style.animationDelay)).toEqual([
      "150ms",
      "210ms",
      "270ms",
      "330ms",
      "390ms",
      "450ms",
      "510ms",
    ]);
    // The goal sets the scale, so its line stands at the top of the tracks.
    const goal = focusCard().querySelector<HTMLElement>(".goal-line")!;
    expect(goal.style.bottom).toBe("166px");
    expect(text(goal)).toBe("目标 4:00");
    const today = focusCard().querySelector(".week-bar.is-today")!;
    expect(today.getAttribute("title")).toBe("周三 0 分钟");
    expect(text(today.lastElementChild)).toBe("周三");

    expect(text(ringCard().querySelector(".big-ring-center"))).toBe("0%0 / 0 项");
    expect(ringCard().querySelector(".ring-fill")).toBeNull();
    expect([...ringCard().querySelectorAll(".ring-facts > div")].map(text)).toEqual([
      "0 节课",
      "0m 专注",
      "0 项待做",
    ]);
    expect(text(card("课程与爱好").querySelector(".empty"))).toBe(
      "还没有课程加上你的课和爱好，时间花在哪里就一目了然。",
    );
    expect(text(card("小测").querySelector(".empty strong"))).toBe("近期没有小测");
    expect(
      [...container.querySelectorAll<HTMLElement>(".reveal")].map((el) =>
        el.style.getPropertyValue("--i"),
      ),
    ).toEqual(["0", "1", "2", "3", "4", "5", "6", "7", "8", "10"]); // no update tile in a browser
  });

  test("bars, percent and ring of a busy week", () => {
    show(
      doc({
        settings: { goal: 60, bedtime: 1410, wake: 450 },
        sessions: [session(at("08:00", "2025-03-10"), 120), session(at("08:00"), 1)],
        items: [
          {
            id: "p1",
            title: "p1",
            note: "",
            start: at("09:00"),
            duration: 30,
            kind: "focus",
            done: true,
            subjectId: null,
          },
          {
            id: "p2",
            title: "p2",
            note: "",
            start: at("11:00"),
            duration: 30,
            kind: "life",
            done: false,
            subjectId: null,
          },
          {
            id: "lesson-x-20250312",
            title: "课",
            note: "",
            start: at("08:00"),
            duration: 45,
            kind: "lesson",
            done: false,
            subjectId: null,
          },
        ],
      }),
    );
    expect(text(focusCard().querySelector(".big-number"))).toBe("2:01 / 7:00");
    expect(text(focusCard().querySelector(".pct"))).toBe("29%");
    const bars = [...focusCard().querySelectorAll<HTMLElement>(".week-bar-fill")];
    expect(bars[0].style.height).toBe("100%");
    expect(text(bars[0])).toBe("2h");
    expect(bars[2].style.height).toBe("4%");
    expect(text(bars[2])).toBe("1m");
    // 120 minutes set the scale: the goal line drops to half the track.
    expect(focusCard().querySelector<HTMLElement>(".goal-line")!.style.bottom).toBe("96px");

    expect(text(ringCard().querySelector(".big-ring-center"))).toBe("50%1 / 2 项");
    expect(ringCard().querySelector(".ring-fill")!.getAttribute("stroke-dasharray")).toBe("50 100");
    expect([...ringCard().querySelectorAll(".ring-facts > div")].map(text)).toEqual([
      "1 节课",
      "2h 1m 专注",
      "1 项待做",
    ]);
  });

  test("subject rows: notes, minutes and the editor", () => {
    const subjects = [
      { id: "gtr", name: "吉他", color: "#FF375F", kind: "hobby" as const, order: 2 },
      { id: "math", name: "高数", color: "#FF9F0A", kind: "course" as const, order: 0 },
      { id: "new", name: "英语", color: "#40C8E0", kind: "course" as const, order: 1 },
      { id: "ai", name: "AI", color: "#5E5CE6", kind: "course" as const, order: 3 },
    ];
    show(
      doc({
        subjects,
        sessions: [
          session(at("08:00"), 30, "math"),
          session(at("21:00", "2025-03-10"), 30, "gtr"), // two days ago
          session(at("21:00", "2025-03-09"), 30, "ai"), // three days ago, last week
          session(at("09:00"), 30, null),
        ],
      }),
    );
    const rows = [...card("课程与爱好").querySelectorAll(".subject-row")];
    expect(
      rows.map((r) => [...r.querySelector(".subject-line")!.children].map((c) => c.textContent)),
    ).toEqual([
      ["高数", "课程", "30m"],
      ["英语", "还没开始", "0m"],
      ["吉他", "爱好", "30m"],
      ["AI", "3 天没碰", "0m"],
    ]);
    expect(rows[3].querySelector(".is-warn")).not.toBeNull();
    expect(rows[1].querySelector<HTMLElement>(".bar > div")!.style.width).toBe("0%");
    expect(rows[0].querySelector<HTMLElement>(".bar > div")!.style.width).toBe("100%");
    // Unassigned time is in the total but in no arc.
    const donut = card("课程与爱好").querySelector(".donut")!;
    expect(text(donut.querySelector(".donut-center"))).toBe("1:30本周投入");
    expect(donut.querySelectorAll("circle.draw")).toHaveLength(2);

    fireEvent.click(rows[2]);
    expect(openEditor).toHaveBeenLastCalledWith({ kind: "subject", subject: subjects[0] });
    fireEvent.click(within(card("课程与爱好")).getByRole("button", { name: "添加" }));
    expect(openEditor).toHaveBeenLastCalledWith({ kind: "subject" });
  });

  test("quiz timeline: badges, soon marks, rings and the editor", () => {
    const quizzes = [
      {
        id: "q4",
        title: "四天",
        date: at("09:00", "2025-03-16"),
        readiness: 0.35,
        subjectId: "math",
      },
      { id: "q0", title: "今早", date: at("07:00"), readiness: 0, subjectId: null },
      { id: "qy", title: "昨天", date: at("09:00", "2025-03-11"), readiness: 1, subjectId: null },
      {
        id: "q3",
        title: "三天",
        date: at("09:00", "2025-03-15"),
        readiness: 0.6,
        subjectId: "gone",
      },
    ];
    show(
      doc({
        subjects: [{ id: "math", name: "高数", color: "#FF9F0A", kind: "course", order: 0 }],
        quizzes,
      }),
    );
    const rows = [...card("小测").querySelectorAll<HTMLElement>(".tl-row")];
    expect(rows.map((r) => text(r.querySelector(".tl-main strong")))).toEqual([
      "今早",
      "三天",
      "四天",
    ]);
    expect(
      rows.map((r) => [text(r.querySelector(".tl-badge")), r.querySelector(".is-soon") !== null]),
    ).toEqual([
      ["今天", true],
      ["3 天后", true],
      ["4 天后", false],
    ]);
    expect(rows.map((r) => r.style.getPropertyValue("--c"))).toEqual([
      "#5E5CE6",
      "#5E5CE6",
      "#FF9F0A",
    ]);
    expect(text(rows[2].querySelector(".tl-date"))).toBe("3月16日周日");
    const ring = rows[2].querySelector(".mini-ring")!;
    expect([ring.getAttribute("title"), text(ring)]).toEqual(["准备 35%", "35"]);
    expect(rows[0].querySelectorAll(".mini-ring circle")).toHaveLength(1);

    fireEvent.click(rows[1]);
    expect(openEditor).toHaveBeenLastCalledWith({ kind: "quiz", quiz: quizzes[3] });
    fireEvent.click(within(card("小测")).getByRole("button", { name: "添加" }));
    expect(openEditor).toHaveBeenLastCalledWith({ kind: "quiz" });
  });

  test("the week and today follow the clock", () => {
    const view = show(
      doc({ sessions: [session(at("22:00", "2025-03-16"), 30)] }),
      at("23:59", "2025-03-16"),
    );
    expect(text(focusCard().querySelector(".big-number"))).toBe("0:30 / 28:00");
    view.at(at("00:01", "2025-03-17"));
    expect(text(focusCard().querySelector(".big-number"))).toBe("0:00 / 28:00");
    expect(focusCard().querySelectorAll(".week-bar")[0].classList.contains("is-today")).toBe(true);
  });

  test("the big figures count up from 0 and glide to new values", () => {
    reducedMotion = false;
    let frames: FrameRequestCallback[] = [];
    vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
    vi.stubGlobal("cancelAnimationFrame", vi.fn());
    const runFrame = (time: number) =>
      act(() => {
        const pending = frames;
        frames = [];
        pending.forEach((cb) => cb(time));
      });
    const big = () => text(focusCard().querySelector(".big-number"));

    show(doc({ sessions: [session(at("08:00"), 120)] }));
    expect(big()).toBe("0:00 / 28:00");
    runFrame(1000); // the animation begins
    runFrame(1400); // half-way: 1 - 0.5³ = 87.5 %
    expect(big()).toBe("1:45 / 28:00");
    runFrame(1800);
    expect(big()).toBe("2:00 / 28:00");
    expect(frames).toHaveLength(0);

    act(() => replaceData(doc({ sessions: [session(at("08:00"), 60)] })));
    runFrame(2000);
    runFrame(2400);
    expect(big()).toBe("1:08 / 28:00"); // 120 − 60 × 0.875, rounded
  });
});
