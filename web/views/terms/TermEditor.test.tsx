import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useMemo, useState } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  emptyData,
  getData,
  plannerActions,
  replaceData,
  type PlannerData,
  type Slot,
  type Subject,
  type Term,
} from "../../planner";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { UIContext, type ConfirmRequest } from "../../ui/ui-context";
import { TermEditor } from "./TermEditor";
import { TermList } from "./TermList";
import { draftWeeks, isDraftValid, termDraft } from "./terms";
import { slot as buildSlot } from "../../testing";

// Wednesday 2025-03-12, 10:00 in Berlin.
const now = new Date(2025, 2, 12, 10, 0).getTime();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(now);
});
afterEach(() => vi.useRealTimers());

const math: Subject = { id: "m", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 };
const english: Subject = { id: "e", name: "英语", color: "#40C8E0", kind: "course", order: 1 };
const spring: Term = { id: "t", name: "春季学期", startDate: "2025-03-10", endDate: "2025-03-23" };

const slot = (over: Partial<Slot> & { id: string }) =>
  buildSlot({ termId: "t", subjectId: "m", location: "", ...over });

function Host({ term, onClosed }: { term: Term | null; onClosed: () => void }) {
  const [open, setOpen] = useState(true);
  const [question, setQuestion] = useState<ConfirmRequest | null>(null);
  const ui = useMemo(
    () => ({ now, openEditor: vi.fn(), startFocus: vi.fn(), confirm: setQuestion }),
    [],
  );
  return (
    <UIContext.Provider value={ui}>
      {open ? (
        <TermEditor
          term={term}
          onClose={() => {
            setOpen(false);
            onClosed();
          }}
        />
      ) : null}
      {question ? <ConfirmDialog request={question} onClose={() => setQuestion(null)} /> : null}
    </UIContext.Provider>
  );
}

function open(data: PlannerData, term: Term | null) {
  act(() => replaceData(data));
  const onClosed = vi.fn();
  render(<Host term={term} onClosed={onClosed} />);
  const sheet = () => screen.getByRole("dialog");
  return {
    onClosed,
    sheet,
    save: () => within(sheet()).getByRole("button", { name: "保存" }),
    rows: () => [...sheet().querySelectorAll<HTMLElement>(".slot-row")],
    field: (row: HTMLElement, name: string) =>
      row.querySelector<HTMLInputElement>(`[aria-label^="${name}（"]`)!,
    add: () => fireEvent.click(within(sheet()).getByRole("button", { name: "+ 加一节课" })),
    type: (el: HTMLElement, value: string) => fireEvent.change(el, { target: { value } }),
  };
}

const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, " ").trim();
const rowValues = (row: HTMLElement) =>
  [...row.querySelectorAll<HTMLInputElement | HTMLSelectElement>("select, input")].map(
    (c) => c.value,
  );

describe("TermEditor", () => {
  test("a new term starts empty with fifteen weeks ahead", () => {
    const ed = open({ ...emptyData(), subjects: [math, english] }, null);
    expect(text(ed.sheet().querySelector("h2"))).toBe("新学期");
    const name = screen.getByPlaceholderText("学期名称，比如「2027 一月学期」");
    expect(document.activeElement).toBe(name);
    expect(screen.getByLabelText<HTMLInputElement>("开始日期").value).toBe("2025-03-12");
    expect(screen.getByLabelText<HTMLInputElement>("结束日期").value).toBe("2025-06-25");
    expect(text(ed.sheet().querySelector(".form-hint"))).toMatch(/^约 15 周。/);
    expect(text(ed.sheet().querySelector(".section-head"))).toBe("每周课表0 节");
    expect(ed.save()).toHaveProperty("disabled", true);
    expect(within(ed.sheet()).queryByRole("button", { name: "删除学期" })).toBeNull();

    ed.add();
    ed.add();
    expect(ed.rows().map(rowValues)).toEqual([
      ["1", "08:00", "10:00", "m", ""],
      ["1", "10:00", "12:00", "m", ""],
    ]);
    // A row without subject: the next one takes the first subject again.
    ed.type(ed.field(ed.rows()[1], "课程"), "");
    ed.add();
    expect(rowValues(ed.rows()[2])).toEqual(["1", "12:00", "14:00", "m", ""]);
    expect(text(ed.sheet().querySelector(".section-head span"))).toBe("3 节");
  });

  test.each([
    ["2025-03-10", "2026-03-16", false], // 371 days: 53 weeks
    ["2025-03-10", "2026-03-17", true],
    ["2025-03-10", "2205-03-10", true],
  ])("a term from %s to %s is too long: %s", (startDate, endDate, tooLong) => {
    const ed = open({ ...emptyData(), subjects: [math], terms: [spring] }, spring);
    ed.type(screen.getByLabelText("开始日期"), startDate);
    ed.type(screen.getByLabelText("结束日期"), endDate);
    const message = within(ed.sheet()).queryByRole("alert");
    expect(message?.textContent ?? null).toBe(
      tooLong ? "一个学期最长 53 周，请检查结束日期。" : null,
    );
    expect(ed.save()).toHaveProperty("disabled", tooLong);
    // The message stands right under the dates.
    if (message) expect(message.previousElementSibling?.className).toBe("field");
  });

  test("a date field half typed keeps the draft's date; one cleared altogether empties it", () => {
    const ed = open({ ...emptyData(), subjects: [math] }, null);
    ed.type(screen.getByPlaceholderText(/学期名称/), "春季学期");
    const end = screen.getByLabelText<HTMLInputElement>("结束日期");
    const hint = () => text(ed.sheet().querySelector(".form-hint"));
    end.focus();
    // A web view's date field reads empty while one of its parts is erased, and says so.
    const validity = vi.spyOn(end, "validity", "get");
    validity.mockReturnValue({ badInput: true } as ValidityState);
    ed.type(end, "");
    expect(hint()).toMatch(/^约 15 周。/);
    expect(ed.save()).toHaveProperty("disabled", false);
    fireEvent.blur(end);
    expect(end.value).toBe("2025-06-25");

    validity.mockReturnValue({ badInput: false } as ValidityState);
    end.focus();
    ed.type(end, "");
    expect(hint()).toMatch(/^约 0 周。/);
    expect(ed.save()).toHaveProperty("disabled", true);
    validity.mockRestore();
  });

  test("saves a new term trimmed, with its rows, and generates its lessons", () => {
    const ed = open({ ...emptyData(), subjects: [english] }, null);
    ed.type(screen.getByPlaceholderText(/学期名称/), "  夏季学期 ");
    ed.type(screen.getByLabelText("结束日期"), "2025-03-19");
    ed.add();
    const row = ed.rows()[0];
    ed.type(ed.field(row, "星期"), "3");
    ed.type(ed.field(row, "开始"), "14:00");
    ed.type(ed.field(row, "结束"), "15:30");
    ed.type(screen.getByPlaceholderText("教室（可选）"), "B204");
    expect(ed.save()).toHaveProperty("disabled", false);
    fireEvent.click(ed.save());

    expect(ed.onClosed).toHaveBeenCalledTimes(1);
    const data = getData();
    expect(data.terms).toHaveLength(1);
    const [term] = data.terms;
    expect(term).toMatchObject({
      name: "夏季学期",
      startDate: "2025-03-12",
      endDate: "2025-03-19",
    });
    expect(data.slots).toEqual([
      expect.objectContaining({
        termId: term.id,
        weekday: 3,
        start: 840,
        end: 930,
        location: "B204",
        subjectId: "e",
      }),
    ]);
    expect(data.slots[0].id).toBe(data.slots[0].id.toUpperCase());
    expect(
      data.items.map((i) => [i.title, i.note, i.duration, new Date(i.start).getDate()]),
    ).toEqual([
      ["英语 上课", "B204", 90, 12],
      ["英语 上课", "B204", 90, 19],
    ]);
  });

  test("an existing term opens on its slots in weekday and start order", () => {
    const data = {
      ...emptyData(),
      subjects: [math],
      terms: [spring],
      slots: [
        slot({ id: "c", weekday: 3, start: 600, end: 660 }),
        slot({ id: "x", termId: "other" }),
        slot({ id: "b", weekday: 1, start: 840, end: 900, location: "A1" }),
        slot({ id: "a", weekday: 1, start: 480, end: 575 }),
      ],
    };
    const ed = open(data, spring);
    expect(text(ed.sheet().querySelector("h2"))).toBe("编辑学期");
    // The focus moves into the sheet, but no field takes it.
    expect(document.activeElement).toBe(ed.sheet());
    expect(ed.rows().map(rowValues)).toEqual([
      ["1", "08:00", "09:35", "m", ""],
      ["1", "14:00", "15:00", "m", "A1"],
      ["3", "10:00", "11:00", "m", ""],
    ]);
    expect(text(ed.sheet().querySelector(".form-hint"))).toMatch(/^约 2 周。/);
  });

  test.each([
    { name: "a blank name", change: { name: "   " } },
    { name: "a start after the end", change: { startDate: "2025-03-24" } },
    { name: "a cleared date", change: { endDate: "" } },
    { name: "a date the planner cannot read", change: { startDate: "20250-01-01" } },
    { name: "a row ending at its start", rows: [slot({ id: "r", start: 600, end: 600 })] },
    { name: "a row ending at 00:00", rows: [slot({ id: "r", start: 600, end: 0 })] },
  ])("$name cannot be saved", ({ change, rows }) => {
    const draft = { ...termDraft(emptyData(), spring), ...change, ...(rows ? { rows } : {}) };
    expect(isDraftValid(draft)).toBe(false);
  });

  test("equal dates, no rows and overlapping rows past midnight are valid", () => {
    const rows = [
      slot({ id: "r", start: 1380, end: 1500 }),
      slot({ id: "s", start: 1390, end: 1400 }),
    ];
    const draft = { name: "短学期", startDate: "2025-03-10", endDate: "2025-03-10", rows };
    expect(isDraftValid(draft)).toBe(true);
    expect(isDraftValid({ ...draft, rows: [] })).toBe(true);
  });

  test.each([
    ["2025-03-10", "2025-03-10", 0],
    ["2025-03-10", "2025-03-20", 1],
    ["2025-03-10", "2025-03-21", 2],
    // Across the spring clock change.
    ["2025-03-24", "2025-04-07", 2],
    ["2025-03-24", "2025-03-01", 0],
    ["2025-03-24", "", 0],
  ])("from %s to %s is about %i weeks", (start, end, weeks) => {
    expect(draftWeeks(start, end)).toBe(weeks);
  });

  test("a row after 23:00 runs past midnight until its end is edited", () => {
    const data = {
      ...emptyData(),
      terms: [spring],
      slots: [slot({ id: "a", start: 1320, end: 1380, subjectId: null })],
    };
    const ed = open(data, spring);
    ed.add();
    const row = ed.rows()[1];
    expect(rowValues(row)).toEqual(["1", "23:00", "01:00", "", ""]);
    expect(ed.save()).toHaveProperty("disabled", false);
    ed.type(ed.field(row, "结束"), "01:30");
    expect(ed.save()).toHaveProperty("disabled", true);
    ed.type(ed.field(row, "结束"), "23:45");
    // An emptied field keeps the row's time: nothing is stored until a whole time is typed.
    ed.type(ed.field(row, "开始"), "");
    expect(ed.field(row, "开始").value).toBe("");
    expect(ed.save()).toHaveProperty("disabled", false);
    fireEvent.blur(ed.field(row, "开始"));
    expect(ed.field(row, "开始").value).toBe("23:00");
  });

  test("edits keep done marks of lessons still generated; dropping every row removes them", () => {
    const term = { ...spring, endDate: "2025-03-17" };
    act(() => replaceData({ ...emptyData(), subjects: [math] }));
    act(() => {
      plannerActions.saveTerm(term);
      plannerActions.setSlots("t", [slot({ id: "a" }), slot({ id: "b", weekday: 2 })]);
    });
    const first = getData().items.find((i) => i.id === "lesson-a-20250310")!;
    act(() => plannerActions.toggleDone(first.id));
    const tuesday = getData().items.find((i) => i.id === "lesson-b-20250311")!;
    act(() => plannerActions.toggleDone(tuesday.id));

    let ed = open(getData(), term);
    ed.type(ed.field(ed.rows()[0], "开始"), "09:00");
    ed.type(ed.field(ed.rows()[0], "结束"), "10:00");
    ed.type(ed.field(ed.rows()[1], "星期"), "4");
    fireEvent.click(ed.save());
    const moved = getData().items;
    expect(moved.find((i) => i.id === first.id)).toMatchObject({ done: true, duration: 60 });
    expect(moved.find((i) => i.id === tuesday.id)).toBeUndefined();
    expect(moved.find((i) => i.id === "lesson-b-20250313")).toMatchObject({ done: false });

    ed = open(getData(), term);
    for (const button of within(ed.sheet()).getAllByRole("button", { name: /^删除这节课/ })) {
      fireEvent.click(button);
    }
    expect(ed.rows()).toHaveLength(0);
    fireEvent.click(ed.save());
    expect(getData().slots).toEqual([]);
    expect(getData().items).toEqual([]);
  });

  test.each([
    { name: "取消", close: () => fireEvent.click(screen.getByRole("button", { name: "取消" })) },
    { name: "Escape", close: () => fireEvent.keyDown(window, { key: "Escape" }) },
    {
      name: "a press outside",
      close: () => fireEvent.mouseDown(document.querySelector(".scrim")!),
    },
  ])("closing with $name leaves the document unchanged", ({ close }) => {
    const data = { ...emptyData(), subjects: [math], terms: [spring] };
    const ed = open(data, spring);
    ed.type(screen.getByPlaceholderText(/学期名称/), "改了名字");
    ed.add();
    fireEvent.mouseDown(ed.sheet());
    expect(ed.onClosed).not.toHaveBeenCalled();
    close();
    expect(ed.onClosed).toHaveBeenCalledTimes(1);
    expect(getData()).toBe(data);
  });

  test("deleting asks first, naming the term as stored", () => {
    const other = { ...spring, id: "o", name: "别的" };
    const data = {
      ...emptyData(),
      terms: [spring, other],
      slots: [slot({ id: "a" }), slot({ id: "z", termId: "o" })],
      items: [
        {
          id: "mine",
          title: "自习",
          note: "",
          start: now,
          duration: 30,
          kind: "focus" as const,
          done: false,
          subjectId: null,
        },
      ],
    };
    act(() => replaceData(data));
    act(() => plannerActions.setSlots("t", data.slots.slice(0, 1)));
    const ed = open(getData(), spring);
    ed.type(screen.getByPlaceholderText(/学期名称/), "新名字");
    fireEvent.click(within(ed.sheet()).getByRole("button", { name: "删除学期" }));
    const question = screen.getByRole("alertdialog");
    expect(text(question.querySelector("h2"))).toBe("删除「春季学期」？");
    expect(text(question)).toContain("这个学期的课表和它生成的所有课都会删除。其他安排保留。");

    // Escape closes only the question.
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(ed.onClosed).not.toHaveBeenCalled();
    expect((screen.getByPlaceholderText(/学期名称/) as HTMLInputElement).value).toBe("新名字");

    fireEvent.click(within(ed.sheet()).getByRole("button", { name: "删除学期" }));
    fireEvent.click(within(screen.getByRole("alertdialog")).getByRole("button", { name: "删除" }));
    expect(ed.onClosed).toHaveBeenCalledTimes(1);
    const after = getData();
    expect(after.terms).toEqual([other]);
    expect(after.slots.map((s) => s.id)).toEqual(["z"]);
    expect(after.items.map((i) => i.id).filter((id) => !id.startsWith("lesson-z"))).toEqual([
      "mine",
    ]);
  });
});

describe("TermList", () => {
  test("no terms shows the hint; + 新学期 asks for a new term", () => {
    act(() => replaceData(emptyData()));
    const onEdit = vi.fn();
    const { container } = render(<TermList onEdit={onEdit} />);
    expect(text(container.querySelector(".form-hint"))).toBe(
      "还没有学期。加一个学期并填每周课表，课会按日期自动排进日历。",
    );
    fireEvent.click(screen.getByRole("button", { name: "+ 新学期" }));
    expect(onEdit).toHaveBeenCalledWith(null);
  });

  test("terms by start date with running marks and slot counts", () => {
    const terms: Term[] = [
      { id: "b", name: "秋季", startDate: "2025-09-01", endDate: "2026-01-15" },
      { id: "c", name: "结束于今天", startDate: "2025-01-01", endDate: "2025-03-12" },
      { id: "a", name: "开始于今天", startDate: "2025-03-12", endDate: "2025-07-01" },
      { id: "d", name: "同一天", startDate: "2025-03-12", endDate: "2025-03-11" },
    ];
    act(() =>
      replaceData({
        ...emptyData(),
        terms,
        slots: [slot({ id: "1", termId: "a" }), slot({ id: "2", termId: "a" })],
      }),
    );
    const onEdit = vi.fn();
    const { container } = render(<TermList onEdit={onEdit} />);
    const rows = [...container.querySelectorAll<HTMLElement>(".term-row")];
    expect(rows.map(text)).toEqual([
      "结束于今天进行中2025-01-01 → 2025-03-12 · 每周 0 节课编辑",
      "开始于今天进行中2025-03-12 → 2025-07-01 · 每周 2 节课编辑",
      "同一天2025-03-12 → 2025-03-11 · 每周 0 节课编辑",
      "秋季2025-09-01 → 2026-01-15 · 每周 0 节课编辑",
    ]);
    expect(container.querySelector(".form-hint")).toBeNull();
    fireEvent.click(rows[1]);
    expect(onEdit).toHaveBeenCalledWith(terms[2]);
  });
});

test("every lesson row's fields carry the row's number in their names", () => {
  const ed = open(emptyData(), null);
  ed.add();
  ed.add();
  const names = ed
    .rows()
    .map((row) =>
      [...row.querySelectorAll("[aria-label]")].map((el) => el.getAttribute("aria-label")),
    );
  expect(names).toEqual(
    [1, 2].map((n) =>
      ["星期", "开始", "结束", "课程", "教室", "删除这节课"].map((f) => `${f}（第 ${n} 节）`),
    ),
  );
});
