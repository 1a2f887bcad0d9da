import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi, type Mock } from "vitest";
import { emptyData, replaceData, type Item, type PlannerData } from "../../planner";
import { UIContext, type UIContext as UIContextValue } from "../../ui/ui-context";
import { WeekCalendar } from "./WeekCalendar";
import { WeekPage } from "./WeekPage";
import { at, item as buildItem } from "../../testing";

const item = (id: string, start: number, duration: number, over: Partial<Item> = {}) =>
  buildItem({ id, title: id, start, duration, ...over });

let openEditor: Mock<UIContextValue["openEditor"]>;
beforeEach(() => {
  openEditor = vi.fn();
});

function show(data: PlannerData, now: number, page = false) {
  act(() => replaceData(data));
  const tree = (t: number) => (
    <UIContext.Provider value={{ now: t, openEditor, startFocus: vi.fn(), confirm: vi.fn() }}>
      {page ? <WeekPage /> : <WeekCalendar data={data} />}
    </UIContext.Provider>
  );
  const view = render(tree(now));
  return { ...view, at: (t: number) => view.rerender(tree(t)) };
}

const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, " ").trim();
const blocks = (container: HTMLElement) => [
  ...container.querySelectorAll<HTMLElement>(".wk-block"),
];

describe("WeekCalendar", () => {
  test("an empty week inside a term", () => {
    const data: PlannerData = {
      ...emptyData(),
      terms: [{ id: "t", name: "春季学期", startDate: "2025-02-17", endDate: "2025-03-10" }],
    };
    const { container } = show(data, at("10:50"));
    expect(text(container.querySelector(".wk-head h2"))).toBe("2025年 3月10日 – 3月16日");
    expect(text(container.querySelector(".wk-head p"))).toBe("春季学期 · 0 节课 · 计划专注 0 小时");
    expect(blocks(container)).toHaveLength(0);
    const days = [...container.querySelectorAll(".wk-day")].map(text);
    expect(days).toEqual(["周一10", "周二11", "周三12", "周四13", "周五14", "周六15", "周日16"]);
    expect(container.querySelector(".wk-day.is-today")?.textContent).toBe("周三12");
    const hours = [...container.querySelectorAll<HTMLElement>(".wk-hours span")];
    expect(hours.map((h) => h.textContent)).toHaveLength(17);
    expect([hours[0].textContent, hours[16].textContent, hours[16].style.top]).toEqual([
      "07:00",
      "23:00",
      "736px",
    ]);
    expect(container.querySelectorAll(".wk-col")).toHaveLength(7);
    expect(container.querySelectorAll(".wk-col.is-today .wk-line")).toHaveLength(17);
    // 08:00 sits 8 pixels below the top of the scroll box.
    expect(container.querySelector<HTMLElement>(".wk-scroll")?.scrollTop).toBe(38);
  });

  test("blocks carry their kind, state, colour, lanes and lines", () => {
    const data: PlannerData = {
      ...emptyData(),
      subjects: [{ id: "m", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 }],
      items: [
        item("lesson-s-20250312", at("09:00"), 60, {
          kind: "lesson",
          subjectId: "m",
          title: "高等数学 上课",
          note: "A101",
        }),
        item("b", at("09:30"), 60, { done: true }),
        item("short", at("13:00"), 46, { kind: "life" }),
        item("tue", at("08:00", "2025-03-11"), 30),
        item("next", at("08:00", "2025-03-17"), 30),
      ],
    };
    const { container } = show(data, at("10:15"));
    const [lesson, b, short] = blocks(container).filter((el) => el.closest(".wk-col.is-today"));
    // Two blocks share 09:30–10:00: each shows one title line.
    expect(lesson.className).toBe("wk-block kind-lesson is-compact is-past");
    expect(lesson.title).toBe("高等数学 上课\n09:00–10:00\nA101");
    expect(lesson.style.getPropertyValue("--c")).toBe("#FF9F0A");
    expect([lesson.style.left, lesson.style.width]).toEqual(["calc(0% + 2px)", "calc(50% - 4px)"]);
    expect(text(lesson)).toBe("高等数学上课 · 09:00–10:00");

    expect(b.className).toBe("wk-block kind-focus is-compact is-done");
    expect(b.style.left).toBe("calc(50% + 2px)");
    expect(text(b)).toBe("b09:30–10:30");

    // Too low for its time line: the title alone, on one line.
    expect(short.className).toBe("wk-block kind-life is-short is-compact");
    expect(short.style.getPropertyValue("--c")).toBe("#AEAEB2");
    expect(short.querySelector(".wk-block-time")).toBeNull();
    expect(blocks(container)).toHaveLength(4);

    fireEvent.click(b);
    expect(openEditor).toHaveBeenCalledWith({ kind: "plan", item: data.items[1] });
    fireEvent.click(screen.getByRole("button", { name: "新建" }));
    expect(openEditor).toHaveBeenLastCalledWith({ kind: "plan" });
  });

  test("a block is past only once its end is behind now", () => {
    const data = { ...emptyData(), items: [item("a", at("09:00"), 60)] };
    const view = show(data, at("10:00"));
    expect(blocks(view.container)[0].classList.contains("is-past")).toBe(false);
    view.at(at("10:01"));
    expect(blocks(view.container)[0].classList.contains("is-past")).toBe(true);
  });

  test("the now line follows the clock in today's column from 07:00", () => {
    const view = show(emptyData(), at("06:59"));
    expect(view.container.querySelector(".wk-now")).toBeNull();
    view.at(at("07:00"));
    const line = view.container.querySelector<HTMLElement>(".wk-col.is-today .wk-now");
    expect(line?.style.top).toBe("0px");
  });

  test("moves week by week and back to the current one", () => {
    const data = { ...emptyData(), items: [item("next", at("08:00", "2025-03-17"), 90)] };
    const { container } = show(data, at("10:00"));
    const head = () => text(container.querySelector(".wk-head"));
    fireEvent.click(screen.getByRole("button", { name: "下一周" }));
    expect(head()).toMatch(/^2025年 3月17日 – 3月23日0 节课 · 计划专注 1.5 小时/);
    expect(container.querySelector(".wk-day.is-today")).toBeNull();
    expect(blocks(container)).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "上一周" }));
    fireEvent.click(screen.getByRole("button", { name: "上一周" }));
    expect(head()).toMatch(/^2025年 3月3日 – 3月9日/);
    fireEvent.click(screen.getByRole("button", { name: "本周" }));
    expect(head()).toMatch(/^2025年 3月10日 – 3月16日/);
  });

  test("the year is the shown Monday's", () => {
    const { container } = show(emptyData(), at("12:00", "2027-01-02"));
    expect(text(container.querySelector(".wk-head h2"))).toBe("2026年 12月28日 – 1月3日");
  });
});

describe("WeekPage", () => {
  test("names the current week and switches views", () => {
    const { container } = show(emptyData(), at("21:00", "2025-03-16"), true);
    const root = container.firstElementChild;
    expect(root?.className).toBe("page page-wide");
    expect(text(container.querySelector(".page-head .eyebrow"))).toBe("3月10日 – 3月16日");
    expect(text(container.querySelector(".page-title"))).toBe("本周");
    expect(container.querySelector(".wk")).not.toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "统计与设置" }));
    expect(root?.className).toBe("page page-stats");
    expect(container.querySelector(".wk")).toBeNull();
    fireEvent.click(screen.getByRole("tab", { name: "日程" }));
    expect(root?.className).toBe("page page-wide");
  });
});
