import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi, type Mock } from "vitest";
import { formatDuration, getData, replaceData, type PlannerData } from "../../planner";
import { UIContext, type UIContext as UIContextValue } from "../../ui/ui-context";
import { TodayPage } from "./TodayPage";
import { at, doc, item, quiz, session, subject } from "../../testing";

let ui: {
  openEditor: Mock<UIContextValue["openEditor"]>;
  startFocus: Mock<UIContextValue["startFocus"]>;
};

beforeEach(() => {
  ui = { openEditor: vi.fn(), startFocus: vi.fn() };
});

function show(data: PlannerData, now: number) {
  act(() => replaceData(data));
  const page = (t: number) => (
    <UIContext.Provider
      value={{ now: t, openEditor: ui.openEditor, startFocus: ui.startFocus, confirm: vi.fn() }}
    >
      <TodayPage />
    </UIContext.Provider>
  );
  const view = render(page(now));
  return { ...view, at: (t: number) => view.rerender(page(t)) };
}

/** The up-next row with this title. */
const rowOf = (title: string) =>
  [...upNext().querySelectorAll<HTMLElement>(".row:not(.row-sleep)")].find(
    (r) => r.querySelector(".row-title")?.textContent === title,
  ) ?? null;
const text = (el: Element | null) => el?.textContent?.replace(/\s+/g, " ").trim();
const nowCard = () => screen.getByRole("region", { name: "现在" });
const upNext = () => screen.getByRole("region", { name: "接下来" });

describe("TodayPage", () => {
  test("an empty day", () => {
    const { container } = show(doc(), at("10:00"));
    expect(text(container.querySelector(".eyebrow"))).toBe("星期三 · 3月12日 · 10:00");
    expect(text(container.querySelector(".headline"))).toBe(
      "今天还没有安排，按 CtrlN 加一件小事。",
    );
    expect(text(nowCard().querySelector(".now-title"))).toBe("今天还是空白");
    expect(text(nowCard().querySelector(".now-sub"))).toBe("从一件 25 分钟的小事开始。");
    fireEvent.click(within(nowCard()).getByRole("button", { name: "加一件事" }));
    expect(ui.openEditor).toHaveBeenCalledWith({ kind: "plan" });

    expect(text(upNext().querySelector(".section-head span"))).toBe("已完成 0 项 · 专注 0 分钟");
    const rows = upNext().querySelectorAll(".row");
    expect(rows).toHaveLength(1);
    expect(
      [".row-time", ".row-title", ".row-meta"].map((c) => text(rows[0].querySelector(c))),
    ).toEqual(["23:30", "放下手机，睡觉", "8 小时"]);
    expect(screen.queryByRole("region", { name: "小测倒计时" })).toBeNull();
  });

  test("a day whose items are all done", () => {
    const done = item({ start: at("08:00"), duration: 95, done: true });
    show(doc({ items: [done], sessions: [session(at("08:00"), 95)] }), at("20:00"));
    expect(text(nowCard().querySelector(".now-title"))).toBe("今天的安排都完成了");
    expect(text(nowCard().querySelector(".now-sub"))).toBe(
      `专注了 ${formatDuration(95)}，可以休息了。`,
    );
    expect(text(upNext().querySelector(".section-head span"))).toBe(
      `已完成 1 项 · 专注 ${formatDuration(95)}`,
    );
  });

  test("the now card starts a focus item and ticks off anything else", () => {
    const math = subject({ id: "math", name: "高等数学", color: "#FF9F0A" });
    const focus = item({ title: "习题", start: at("10:00"), duration: 45, subjectId: "math" });
    const errand = item({ title: "取快递", start: at("11:00"), kind: "life", subjectId: "gone" });
    const view = show(doc({ subjects: [math], items: [focus, errand] }), at("10:10"));

    expect(text(nowCard().querySelector(".now-status"))).toBe("进行中 · 还剩 35 分钟");
    expect(text(nowCard().querySelector(".now-range"))).toBe("10:00 – 10:45");
    expect(text(nowCard().querySelector(".now-sub"))).toBe("专注");
    const chip = nowCard().querySelector<HTMLElement>(".chip")!;
    expect(text(chip)).toBe("高等数学");
    expect(chip.style.getPropertyValue("--chip")).toBe("#FF9F0A");
    fireEvent.click(within(nowCard()).getByRole("button", { name: "开始专注 45 分钟" }));
    expect(ui.startFocus).toHaveBeenCalledWith(focus.id);

    // Once the focus item is over and ticked, the errand (whose subject is gone) is current.
    act(() => replaceData({ ...getData(), items: [{ ...focus, done: true }, errand] }));
    view.at(at("10:50"));
    expect(text(nowCard().querySelector(".chip"))).toBe("生活");
    fireEvent.click(within(nowCard()).getByRole("button", { name: "标记完成" }));
    expect(getData().items.find((i) => i.id === errand.id)?.done).toBe(true);
    expect(text(nowCard().querySelector(".now-title"))).toBe("今天的安排都完成了");
  });

  test("postponing and moving to tomorrow from the menu", () => {
    const first = item({ title: "背单词", start: at("10:00"), duration: 30 });
    const later = item({ title: "复盘", start: at("16:00"), duration: 30 });
    show(doc({ items: [first, later] }), at("10:05"));

    fireEvent.click(within(nowCard()).getByRole("menuitem", { name: "推迟 15 分钟" }));
    expect(text(nowCard().querySelector(".now-range"))).toBe("10:15 – 10:45");
    expect(text(nowCard().querySelector(".now-status"))).toBe("10 分钟后开始");

    fireEvent.click(within(nowCard()).getByRole("menuitem", { name: "推迟 1 小时" }));
    expect(text(nowCard().querySelector(".now-range"))).toBe("11:15 – 11:45");

    fireEvent.click(within(nowCard()).getByRole("menuitem", { name: "挪到明天" }));
    expect(getData().items[0].start).toBe(at("11:15", "2025-03-13"));
    expect(text(nowCard().querySelector(".now-title"))).toBe("复盘");
    expect(text(nowCard().querySelector(".now-status"))).toBe("16:00 开始");

    fireEvent.click(within(nowCard()).getByRole("menuitem", { name: "编辑…" }));
    expect(ui.openEditor).toHaveBeenCalledWith({ kind: "plan", item: getData().items[1] });
  });

  test("late status once the end has passed", () => {
    show(doc({ items: [item({ start: at("09:00"), duration: 60 })] }), at("10:00"));
    const status = nowCard().querySelector(".now-status")!;
    expect(text(status)).toBe("时间过了，还没完成");
    expect(status.classList.contains("is-late")).toBe(true);
  });

  test("up-next rows open the editor; their check button only ticks", () => {
    const guitar = subject({ id: "g", name: "吉他", kind: "hobby" });
    const first = item({ title: "现在的事", start: at("10:00") });
    const row = item({ title: "练琴", start: at("20:30"), duration: 90, subjectId: "g" });
    const played = session(at("21:00", "2025-03-08"), 30, "g");
    show(doc({ subjects: [guitar], items: [first, row], sessions: [played] }), at("10:10"));

    const el = rowOf("练琴")!;
    expect([".row-time", ".row-sub", ".row-meta"].map((c) => text(el.querySelector(c)))).toEqual([
      "20:30",
      "吉他 · 已经 4 天没碰了",
      formatDuration(90),
    ]);
    const opener = () => rowOf("练琴")!.querySelector<HTMLElement>('[role="button"]')!;
    expect(opener().tabIndex).toBe(0);

    const check = within(el).getByRole("button", { name: "标记完成：练琴" });
    fireEvent.keyDown(check, { key: "Enter" });
    fireEvent.click(check);
    expect(ui.openEditor).not.toHaveBeenCalled();
    expect(getData().items[1].done).toBe(true);
    // A ticked row leaves the list for the done count.
    expect(within(upNext()).queryByRole("button", { name: /练琴/ })).toBeNull();
    expect(text(upNext().querySelector(".section-head span"))).toBe(
      `已完成 1 项 · 专注 ${formatDuration(90)}`,
    );

    act(() => replaceData({ ...getData(), items: [first, row] }));
    const again = rowOf("练琴")!;
    fireEvent.keyDown(opener(), { key: " " });
    expect(ui.openEditor).not.toHaveBeenCalled();
    fireEvent.keyDown(opener(), { key: "Enter" });
    expect(ui.openEditor).toHaveBeenLastCalledWith({ kind: "plan", item: row });
    fireEvent.click(again);
    expect(ui.openEditor).toHaveBeenCalledTimes(2);
  });

  test("quiz tiles show the next three, counting calendar days", () => {
    const ai = subject({ id: "ai", color: "#40C8E0" });
    const quizzes = [
      quiz({ title: "二十天", date: at("09:00", "2025-04-01") }),
      quiz({ title: "昨天", date: at("09:00", "2025-03-11") }),
      quiz({ title: "十天", date: at("09:00", "2025-03-22") }),
      quiz({ title: "今天", date: at("09:00"), readiness: 0.666, subjectId: "ai" }),
      quiz({ title: "三天", date: at("09:00", "2025-03-15"), subjectId: "deleted" }),
    ];
    show(doc({ subjects: [ai], quizzes }), at("15:00"));
    const tiles = within(screen.getByRole("region", { name: "小测倒计时" })).getAllByRole("button");
    expect(tiles.map((t) => text(t.querySelector(".quiz-days")))).toEqual(["今天", "3天", "10天"]);
    expect(tiles.map((t) => t.querySelector(".quiz-days")!.className)).toEqual([
      "quiz-days",
      "quiz-days",
      "quiz-days is-far",
    ]);
    expect(text(tiles[0].querySelector(".quiz-name"))).toBe("今天");
    expect(text(tiles[0].querySelector(".quiz-progress small"))).toBe("67%");
    const fill = tiles[0].querySelector<HTMLElement>(".bar > div")!;
    expect(parseFloat(fill.style.width)).toBeCloseTo(66.6, 5);
    expect(fill.style.background).toBe("rgb(64, 200, 224)");
    const fallback = tiles[1].querySelector<HTMLElement>(".bar > div")!;
    expect(fallback.style.background).toBe("rgb(94, 92, 230)");

    fireEvent.click(tiles[2]);
    expect(ui.openEditor).toHaveBeenCalledWith({ kind: "quiz", quiz: quizzes[2] });
  });

  test.each([
    [1410, "23:30"],
    [60, "01:00"],
  ])("bedtime %s shows %s in the bedtime row", (bedtime, clock) => {
    show(doc({ settings: { goal: 240, bedtime, wake: 450 } }), at("10:00"));
    expect(text(upNext().querySelector(".row-sleep .row-time"))).toBe(clock);
  });
});
