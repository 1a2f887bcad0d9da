import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi, type Mock } from "vitest";
import {
  emptyData,
  getData,
  replaceData,
  sampleData,
  type PlannerData,
  type Term,
} from "../../planner";
import { UIContext, type ConfirmRequest } from "../../ui/ui-context";
import type { UpdatePhase } from "../update";
import { SettingsTiles } from "./SettingsTiles";
import { SleepBar } from "./SleepBar";

// The hosted panels have their own tests; here they only show where they stand.
const termEdits: (Term | null)[] = [];
vi.mock("../terms/TermList", () => ({
  TermList: ({ onEdit }: { onEdit: (term: Term | null) => void }) => (
    <button type="button" className="terms" onClick={() => onEdit(null)}>
      terms
    </button>
  ),
}));
vi.mock("./SyncPanel", () => ({ SyncPanel: () => <div className="sync">sync</div> }));
vi.mock("../update/UpdatePanel", () => ({
  UpdatePanel: () => <div className="update">update</div>,
}));
let phase: UpdatePhase = "unsupported";
vi.mock("../update/updateState", () => ({ useUpdateState: () => ({ phase }) }));

const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, " ").trim();
let confirm: Mock<(request: ConfirmRequest | null) => void>;

beforeEach(() => {
  confirm = vi.fn();
  phase = "unsupported";
  termEdits.length = 0;
});

function show(data: PlannerData) {
  act(() => replaceData(data));
  return render(
    <UIContext.Provider
      value={{ now: Date.now(), openEditor: vi.fn(), startFocus: vi.fn(), confirm }}
    >
      <SettingsTiles onEditTerm={(term) => termEdits.push(term)} />
    </UIContext.Provider>,
  );
}

const withSettings = (goal: number, bedtime = 1410, wake = 450) => ({
  ...emptyData(),
  settings: { goal, bedtime, wake },
});
const goalTile = () => screen.getByText("每天专注目标").closest<HTMLElement>(".tile")!;

describe("goal tile", () => {
  test("shows the goal and the week's goal", () => {
    show(withSettings(240));
    expect(text(goalTile().querySelector(".goal strong"))).toBe("4 小时");
    expect(text(goalTile().querySelector(".tile-hint"))).toBe("每周目标 28:00，30 分钟一档");
  });

  test.each([
    { goal: 240, down: 210, up: 270 },
    { goal: 30, down: 30, up: 60 },
    { goal: 720, down: 690, up: 720 },
    { goal: 245, down: 215, up: 275 },
    { goal: 35, down: 30, up: 65 },
    { goal: 1000, down: 970, up: 720 },
  ])("from $goal the buttons step to $down and $up", ({ goal, down, up }) => {
    show(withSettings(goal));
    fireEvent.click(within(goalTile()).getByRole("button", { name: "减少" }));
    expect(getData().settings.goal).toBe(down);
    act(() => replaceData(withSettings(goal)));
    fireEvent.click(within(goalTile()).getByRole("button", { name: "增加" }));
    expect(getData().settings.goal).toBe(up);
    expect(getData().settings.bedtime).toBe(1410);
  });

  test("the figure is made anew at each change, so it pops again", () => {
    show(withSettings(240));
    const before = goalTile().querySelector(".goal strong");
    fireEvent.click(within(goalTile()).getByRole("button", { name: "增加" }));
    const after = goalTile().querySelector(".goal strong");
    expect(after).not.toBe(before);
    expect([after?.className, text(after)]).toEqual(["pop", "4 小时 30 分"]);
  });
});

describe("sleep tile", () => {
  const fills = (container: HTMLElement) =>
    [...container.querySelectorAll<HTMLElement>(".sleepbar-fill")].map((f) => [
      Number.parseFloat(f.style.left).toFixed(2),
      Number.parseFloat(f.style.width).toFixed(2),
    ]);

  test.each([
    {
      name: "a night across midnight",
      bedtime: 1410,
      wake: 450,
      fills: [
        ["97.92", "2.08"],
        ["0.00", "31.25"],
      ],
      hours: "睡 8 小时",
    },
    {
      name: "a night after midnight",
      bedtime: 60,
      wake: 540,
      fills: [["4.17", "33.33"]],
      hours: "睡 8 小时",
    },
    {
      name: "equal times: the whole day",
      bedtime: 600,
      wake: 600,
      fills: [
        ["41.67", "58.33"],
        ["0.00", "41.67"],
      ],
      hours: "睡 24 小时",
    },
    {
      name: "hours rounded to one decimal",
      bedtime: 1365,
      wake: 390,
      fills: [
        ["94.79", "5.21"],
        ["0.00", "27.08"],
      ],
      hours: "睡 7.8 小时",
    },
    {
      name: "1.15 hours round up",
      bedtime: 0,
      wake: 69,
      fills: [["0.00", "4.79"]],
      hours: "睡 1.2 小时",
    },
  ])("$name", ({ bedtime, wake, fills: expected, hours }) => {
    const { container } = render(<SleepBar bedtime={bedtime} wake={wake} />);
    expect(fills(container)).toEqual(expected);
    expect(text(container.querySelector(".sleepbar-hours"))).toBe(hours);
    expect([...container.querySelectorAll(".sleepbar-scale span")].map(text)).toEqual([
      "0",
      "6",
      "12",
      "18",
      "24",
    ]);
  });

  test("both times at midnight fill the whole day, and the bar redraws from there", () => {
    const warn = vi.spyOn(console, "error").mockImplementation(() => {});
    const { container, rerender } = render(<SleepBar bedtime={0} wake={0} />);
    expect(fills(container)).toEqual([
      ["0.00", "100.00"],
      ["0.00", "0.00"],
    ]);
    expect(text(container.querySelector(".sleepbar-hours"))).toBe("睡 24 小时");
    rerender(<SleepBar bedtime={0} wake={450} />);
    expect(fills(container)).toEqual([["0.00", "31.25"]]);
    // React reports clashing keys of the two fills here.
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  test("the time fields store every whole time; an emptied one stores nothing until it is left", () => {
    show(withSettings(240));
    const bedtime = screen.getByLabelText<HTMLInputElement>("睡觉");
    const wake = screen.getByLabelText<HTMLInputElement>("起床");
    expect([bedtime.value, wake.value]).toEqual(["23:30", "07:30"]);
    fireEvent.change(bedtime, { target: { value: "22:45" } });
    fireEvent.change(wake, { target: { value: "06:30" } });
    expect(getData().settings).toEqual({ goal: 240, bedtime: 1365, wake: 390 });
    expect(text(document.querySelector(".sleepbar-hours"))).toBe("睡 7.8 小时");
    fireEvent.change(wake, { target: { value: "" } });
    expect(getData().settings.wake).toBe(390);
    expect(wake.value).toBe("");
    fireEvent.blur(wake);
    expect(wake.value).toBe("06:30");
  });
});

describe("tiles", () => {
  const labels = () =>
    [...document.querySelectorAll(".tile")].map((t) => [
      t.querySelector(".label, .terms, .sync, .update")?.textContent,
      (t as HTMLElement).style.getPropertyValue("--i"),
    ]);

  test("outside the desktop host there is no update tile", () => {
    show(withSettings(240));
    expect(labels()).toEqual([
      ["每天专注目标", "5"],
      ["作息", "6"],
      ["terms", "7"],
      ["sync", "8"],
      ["数据", "10"],
    ]);
    expect(screen.getByText("terms").closest(".tile")?.classList.contains("tile-wide")).toBe(true);
    fireEvent.click(screen.getByText("terms"));
    expect(termEdits).toEqual([null]);
  });

  test("with an update service the update tile follows the sync tile", () => {
    phase = "idle";
    show(withSettings(240));
    expect(labels().map(([label]) => label)).toEqual([
      "每天专注目标",
      "作息",
      "terms",
      "sync",
      "update",
      "数据",
    ]);
    expect(labels()[4][1]).toBe("9");
  });
});

describe("data tile", () => {
  const ask = (button: string) => {
    fireEvent.click(screen.getByRole("button", { name: button }));
    return confirm.mock.lastCall![0]!;
  };

  test("loading the sample set asks first and adds a set at each confirmation", () => {
    show(emptyData());
    const request = ask("载入示例数据");
    expect(request).toMatchObject({
      title: "载入示例数据？",
      message: "会在现有数据之外再加入一套示例课程和安排。",
      action: "载入",
      destructive: false,
    });
    expect(getData().subjects).toHaveLength(0); // nothing before the answer
    act(() => request.onConfirm());
    act(() => ask("载入示例数据").onConfirm());
    expect(getData().subjects.map((s) => s.order)).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
  });

  test("clearing everything asks first and keeps the settings", () => {
    const data = { ...sampleData(), settings: { goal: 300, bedtime: 1380, wake: 420 } };
    show(data);
    const request = ask("清空全部");
    expect(request).toMatchObject({
      title: "清空全部数据？",
      message:
        "课程、安排、小测、想法和专注记录都会被删除，无法恢复。连着同步时，其他设备上的也会一起删除。",
      action: "清空",
      destructive: true,
    });
    expect(getData()).toBe(data); // declining (never confirming) changes nothing
    act(() => request.onConfirm());
    expect(getData()).toEqual({ ...emptyData(), settings: data.settings });
    expect(screen.getByRole("button", { name: "清空全部" }).className).toBe(
      "btn-secondary is-danger",
    );
  });
});
