import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptyData, getData, plannerActions, replaceData, type Item } from "../../planner";
import { UIContext, type ConfirmRequest } from "../../ui/ui-context";
import { FocusSession } from "./FocusSession";

const t0 = Date.parse("2025-03-12T09:00:00+01:00");

function focusItem(patch: Partial<Item> = {}): Item {
  return {
    id: "abc",
    title: "背单词",
    note: "",
    start: t0,
    duration: 10,
    kind: "focus",
    done: false,
    subjectId: "en",
    ...patch,
  };
}

function setup(item: Item = focusItem()) {
  replaceData({
    ...emptyData(),
    subjects: [{ id: "en", name: "英语", color: "#FF9F0A", kind: "course", order: 0 }],
    items: [item],
  });
  const confirm = vi.fn<(request: ConfirmRequest | null) => void>();
  const onClose = vi.fn();
  const record = vi.spyOn(plannerActions, "recordFocus");
  const context = { now: Date.now(), openEditor: vi.fn(), startFocus: vi.fn(), confirm };
  const view = render(
    <StrictMode>
      <UIContext.Provider value={context}>
        <FocusSession itemId={item.id} onClose={onClose} />
      </UIContext.Provider>
    </StrictMode>,
  );
  return { ...view, confirm, onClose, record };
}

/** A key pressed with no button focused: the overlay's own keys. */
const key = (k: string, code = k) => {
  (document.activeElement as HTMLElement | null)?.blur();
  fireEvent.keyDown(window, { key: k, code });
};
const enter = () => key("Enter");
const advance = (ms: number) => act(() => void vi.advanceTimersByTime(ms));
/** Flushes the microtask in which a finished run is credited. */
const settle = () => act(async () => {});

/** Through the boarding flow with the ruler as the item set it; answers the run's start. */
function board(): number {
  enter(); // choose → board
  enter(); // route → seat
  fireEvent.click(screen.getByRole("button", { name: "座位 01A" }));
  fireEvent.click(screen.getByRole("button", { name: /学习/ }));
  enter(); // seat → print
  advance(2600); // printed
  enter(); // ready → checked
  enter(); // checked → torn
  const boarded = Date.now();
  enter(); // torn → run
  expect(document.querySelector(".focus.stage-run")).not.toBeNull();
  return boarded;
}

const finishButton = () => screen.getByRole("button", { name: /提前降落/ });

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
  });
  vi.setSystemTime(t0);
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("credit", () => {
  it.each([
    [10, 1, 60],
    [89, 1, 89],
    [90, 2, 90],
    [300, 5, 300],
  ])("finishing after %i s shows %i minutes and credits %i s", async (after, minutes, credited) => {
    const { record } = setup();
    const started = board();
    advance(after * 1000);
    fireEvent.click(finishButton());
    await settle();
    expect(record).toHaveBeenCalledTimes(1);
    expect(record).toHaveBeenCalledWith("abc", started, started + credited * 1000);
    expect(document.querySelector(".keepsake-line")!.textContent).toMatch(
      new RegExp(`专注 ${minutes} 分钟。$`),
    );
    expect(getData().sessions).toHaveLength(1);
  });

  it("credits the time up to a pause when finished while paused", async () => {
    const { record } = setup();
    const started = board();
    advance(100_000);
    key(" ", "Space");
    advance(200_000);
    fireEvent.click(finishButton());
    await settle();
    expect(record).toHaveBeenCalledWith("abc", started, started + 100_000);
  });

  it("finishes by itself with the full length, not while paused", async () => {
    const { record } = setup();
    const started = board();
    advance(60_000);
    key(" ", "Space");
    advance(20 * 60_000);
    await settle();
    expect(record).not.toHaveBeenCalled();
    key(" ", "Space");
    advance(9 * 60_000 + 250);
    await settle();
    expect(record).toHaveBeenCalledTimes(1);
    const [, start, end] = record.mock.calls[0];
    expect(start).toBe(started);
    expect(end - start).toBe(10 * 60_000);
  });

  it("credits once after a late tick that follows a 10-minute clock jump", async () => {
    const { record } = setup();
    const started = board();
    vi.setSystemTime(started + 25 * 60_000);
    advance(250);
    await settle();
    expect(record).toHaveBeenCalledTimes(1);
    expect(record).toHaveBeenCalledWith("abc", started, started + 10 * 60_000);
  });

  it("credits once for a double click and for a click racing the automatic finish", async () => {
    const { record } = setup();
    const started = board();
    vi.setSystemTime(started + 11 * 60_000);
    const button = finishButton();
    fireEvent.click(button);
    fireEvent.click(button);
    advance(1000);
    await settle();
    expect(record).toHaveBeenCalledTimes(1);
    expect(getData().sessions).toHaveLength(1);
  });
});

describe("abandon", () => {
  it("closes at once before 30 s of focus, pauses excluded, and credits nothing", async () => {
    const { confirm, onClose, record } = setup();
    board();
    advance(20_000);
    key(" ", "Space");
    advance(5 * 60_000);
    key("Escape");
    await settle();
    expect(confirm).not.toHaveBeenCalled();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(record).not.toHaveBeenCalled();
  });

  it("asks from 30 s on; the run goes on while asked, and giving up credits nothing", async () => {
    const { confirm, onClose, record } = setup();
    board();
    advance(30_000);
    fireEvent.click(screen.getByRole("button", { name: "关闭" }));
    expect(confirm).toHaveBeenCalledTimes(1);
    const request = confirm.mock.calls[0][0]!;
    expect(request).toMatchObject({
      title: "放弃这次专注？",
      message: "这段时间不会计入今天的专注。",
      action: "放弃，不记录",
      destructive: true,
    });
    expect(onClose).not.toHaveBeenCalled();
    advance(5_000);
    expect(document.querySelector(".scene.is-paused")).toBeNull();
    act(() => request.onConfirm());
    await settle();
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(record).not.toHaveBeenCalled();
  });

  it("withdraws the question and credits the run when the time runs out while asked", async () => {
    const { confirm, record } = setup();
    const started = board();
    advance(9 * 60_000);
    key("Escape");
    expect(confirm).toHaveBeenLastCalledWith(expect.objectContaining({ title: "放弃这次专注？" }));
    advance(60_000 + 250);
    await settle();
    expect(confirm).toHaveBeenLastCalledWith(null);
    expect(record).toHaveBeenCalledWith("abc", started, started + 10 * 60_000);
  });

  it("closes without credit when its item disappears", async () => {
    const { onClose, record, container } = setup();
    board();
    advance(60_000);
    act(() => replaceData({ ...getData(), items: [] }));
    await settle();
    expect(onClose).toHaveBeenCalled();
    expect(record).not.toHaveBeenCalled();
    expect(container.querySelector(".focus")).toBeNull();
  });
});

describe("choose stage", () => {
  it.each([[0], [-5], [Number.NaN]])(
    "treats a duration of %s as absent (25 minutes), never as an instant finish",
    async (duration) => {
      const { record } = setup(focusItem({ duration }));
      expect(document.querySelector(".picker-head span")!.textContent).toBe("英语 · 25 分钟");
      enter();
      expect(screen.getByRole("slider", { name: "专注时长" }).getAttribute("aria-valuenow")).toBe(
        "25",
      );
      advance(1000);
      await settle();
      expect(record).not.toHaveBeenCalled();
    },
  );

  it("shows launch as not installed and does not start it, without changing the stored mode", () => {
    localStorage.setItem("tavrel.focusMode", "launch");
    const { onClose } = setup();
    const go = document.querySelector<HTMLButtonElement>(".picker-go")!;
    expect(go.disabled).toBe(true);
    expect(go.textContent).toMatch(/发射内容未安装/);
    expect(document.querySelector(".mode-card-launch.is-on.is-off")).not.toBeNull();
    enter();
    expect(document.querySelector(".picker")).not.toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /航班/ }));
    enter();
    expect(document.querySelector(".board")).not.toBeNull();
    key("Escape");
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(localStorage.getItem("tavrel.focusMode")).toBe("launch");
  });

  it("stores the mode when the run starts and pauses on Space only in the run", () => {
    setup();
    key(" ", "Space");
    expect(document.querySelector(".picker")).not.toBeNull();
    board();
    expect(localStorage.getItem("tavrel.focusMode")).toBe("flight");
    const space = new KeyboardEvent("keydown", { key: " ", code: "Space", cancelable: true });
    act(() => void window.dispatchEvent(space));
    expect(space.defaultPrevented).toBe(true);
    expect(screen.getByRole("button", { name: /继续/ })).toBeTruthy();
    expect(document.querySelector(".fl-status")!.textContent).toMatch(/盘旋等待/);
  });
});
