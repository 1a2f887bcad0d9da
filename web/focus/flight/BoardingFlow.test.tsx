import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { LiveRegion } from "../../ui/announce";
import { BoardingFlow } from "./BoardingFlow";
import { BoardingPass } from "./BoardingPass";
import { destinationByCode } from "./geo";

beforeAll(() => {
  // jsdom has no PointerEvent; a mouse event with a pointer id serves.
  if (!("PointerEvent" in window)) {
    class TestPointerEvent extends MouseEvent {
      pointerId: number;
      constructor(type: string, init: PointerEventInit = {}) {
        super(type, init);
        this.pointerId = init.pointerId ?? 1;
      }
    }
    Object.assign(window, { PointerEvent: TestPointerEvent });
  }
});

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
  });
  vi.setSystemTime(Date.parse("2025-03-12T09:00:00+01:00"));
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

function flow(initialMinutes = 25) {
  const onBoard = vi.fn();
  const onBack = vi.fn();
  const view = render(
    <BoardingFlow
      seed="abc"
      title="背单词"
      initialMinutes={initialMinutes}
      onBoard={onBoard}
      onBack={onBack}
    />,
  );
  return { ...view, onBoard, onBack };
}

const slider = () => screen.getByRole("slider", { name: "专注时长" });
const value = () => Number(slider().getAttribute("aria-valuenow"));
const options = () =>
  [...document.querySelectorAll(".dest-card .tag-chip")].map((e) => e.textContent);
const chosen = () => document.querySelector(".dest-card.is-on .tag-chip")!.textContent;
const step = () => document.querySelector(".board")!.className.replace("board step-", "");
/** Dispatches Enter as the browser would; answers whether its default was prevented. */
/** Enter with no button focused: the flow's own forward key. */
function enter(): boolean {
  (document.activeElement as HTMLElement | null)?.blur();
  const event = new KeyboardEvent("keydown", { key: "Enter", cancelable: true, bubbles: true });
  act(() => void document.body.dispatchEvent(event));
  return event.defaultPrevented;
}

describe("ruler and route", () => {
  it.each([
    [22, 20],
    [23, 25],
    [300, 240],
    [5, 10],
  ])("an item of %i minutes starts the ruler at %i", (minutes, start) => {
    flow(minutes);
    expect(value()).toBe(start);
  });

  it("raises the value when the scale is dragged left, 9 px a minute", () => {
    flow(25);
    fireEvent.pointerDown(slider(), { clientX: 300, pointerId: 1 });
    fireEvent.pointerMove(slider(), { clientX: 255, pointerId: 1 });
    expect(value()).toBe(30);
    fireEvent.pointerMove(slider(), { clientX: 345, pointerId: 1 });
    expect(value()).toBe(20);
    fireEvent.pointerUp(slider(), { clientX: 345, pointerId: 1 });
    fireEvent.pointerMove(slider(), { clientX: 0, pointerId: 1 });
    expect(value()).toBe(20);
  });

  it("keeps wheel and arrow keys inside 10 to 240", () => {
    flow(240);
    fireEvent.wheel(slider(), { deltaY: 100 });
    fireEvent.keyDown(slider(), { key: "ArrowUp" });
    expect(value()).toBe(240);
    fireEvent.wheel(slider(), { deltaY: -100 });
    expect(value()).toBe(235);
    fireEvent.keyDown(slider(), { key: "ArrowRight" });
    expect(value()).toBe(240);
  });

  it("offers the nearest destinations and falls back when the choice drops out", () => {
    flow(25);
    expect(options()).toEqual(["SIN", "PEN", "KTE"]);
    expect(chosen()).toBe("SIN");
    fireEvent.keyDown(slider(), { key: "ArrowRight" });
    expect(options()).toEqual(["PEN", "KTE", "SIN"]);
    expect(chosen()).toBe("SIN");
    expect(screen.getByText("296 km · 实际航程 26m")).toBeTruthy();
    // One drag straight from 30 to 10: SIN is no longer offered.
    fireEvent.pointerDown(slider(), { clientX: 300 });
    fireEvent.pointerMove(slider(), { clientX: 480 });
    fireEvent.pointerUp(slider(), { clientX: 480 });
    expect(value()).toBe(10);
    expect(options()).toEqual(["MKZ", "KUA", "IPH"]);
    expect(chosen()).toBe("MKZ");
    expect(screen.getByRole("button", { name: "飞往马六甲 · 10 分钟" })).toBeTruthy();
  });

  it("draws the route and the destination's tag anew for each destination", () => {
    const error = vi.spyOn(console, "error");
    flow(25);
    const line = () => document.querySelector(".route-line");
    const first = line();
    fireEvent.click(screen.getByRole("button", { name: /槟城/ }));
    expect(line()).not.toBe(first);
    expect(document.querySelector(".fmap-tag.is-to text")!.textContent).toBe("PEN");
    expect(error).not.toHaveBeenCalled();
  });
});

describe("steps", () => {
  it("moves forward on Enter only where it may, and prevents its default every time", () => {
    const { onBoard, onBack } = flow(25);
    expect(enter()).toBe(true);
    expect(step()).toBe("seat");
    expect(enter()).toBe(true); // no seat confirmed yet
    expect(step()).toBe("seat");

    fireEvent.click(screen.getByRole("button", { name: "座位 03D" }));
    const question = screen.getByRole("dialog", { name: "这一程用来做什么" });
    expect(question.className).toContain("is-right");
    fireEvent.click(screen.getByRole("button", { name: "座位 02A" }));
    expect(screen.getByRole("dialog", { name: "这一程用来做什么" }).className).not.toContain(
      "is-right",
    );
    fireEvent.click(screen.getByRole("button", { name: /复习/ }));
    expect(screen.getByRole("button", { name: "确认 02A · 复习" })).toBeTruthy();

    enter();
    expect(step()).toBe("print");
    enter(); // nothing while printing
    expect(step()).toBe("print");
    act(() => void vi.advanceTimersByTime(2600));
    expect(step()).toBe("ready");
    enter();
    expect(step()).toBe("checked");
    enter(); // Enter tears the stub
    expect(step()).toBe("torn");

    // Back from the torn step keeps the seat and intent.
    fireEvent.click(screen.getByRole("button", { name: "返回" }));
    expect(step()).toBe("seat");
    expect(screen.getByRole("button", { name: "确认 02A · 复习" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "返回" }));
    fireEvent.click(screen.getByRole("button", { name: "返回" }));
    expect(onBack).toHaveBeenCalledTimes(1);
    expect(onBoard).not.toHaveBeenCalled();
  });

  it("works from the keyboard alone: one Tab stop for the seats, a control for every step, the tear too", () => {
    flow(25);
    render(<LiveRegion />);
    const spoken = () => document.querySelector('[role="status"]')!.textContent;
    enter();
    const seats = [...document.querySelectorAll<HTMLButtonElement>(".seat")];
    expect(seats.filter((b) => b.tabIndex === 0).map((b) => b.getAttribute("aria-label"))).toEqual([
      "座位 01A",
    ]);
    seats[0].focus();
    for (const [key, seat] of [
      ["ArrowRight", "01C"],
      ["ArrowDown", "02C"],
      ["End", "02F"],
      ["ArrowRight", "02F"],
      ["ArrowUp", "01F"],
      ["ArrowUp", "01F"],
      ["Home", "01A"],
      ["ArrowDown", "02A"],
    ]) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement!.getAttribute("aria-label"), key).toBe(`座位 ${seat}`);
    }
    expect(seats.filter((b) => b.tabIndex === 0)).toEqual([document.activeElement]);

    // The seat's own Enter asks; the answer leaves the focus on the confirm button.
    fireEvent.click(document.activeElement!);
    fireEvent.click(screen.getByRole("button", { name: /复习/ }));
    const confirm = screen.getByRole("button", { name: "确认 02A · 复习" });
    expect(document.activeElement).toBe(confirm);
    fireEvent.click(confirm);
    act(() => void vi.advanceTimersByTime(2600));
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "值机" }));
    expect(spoken()).toBe("登机牌已打印");
    fireEvent.click(document.activeElement!);

    // Checked in: the hint names the control that tears.
    const tear = screen.getByRole("button", { name: "撕下存根" });
    expect(document.activeElement).toBe(tear);
    expect(document.querySelector(".tear-hint")!.textContent).toContain("「撕下存根」");
    fireEvent.click(tear);
    expect(step()).toBe("torn");
    expect(document.querySelector(".pass2.is-torn")).toBeTruthy();
    expect(spoken()).toBe("存根已撕下");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "开始登机" }));
  });

  it("boards with the chosen flight", () => {
    const { onBoard } = flow(25);
    enter();
    fireEvent.click(screen.getByRole("button", { name: "座位 08F" }));
    fireEvent.click(screen.getByRole("button", { name: /运动/ }));
    enter();
    act(() => void vi.advanceTimersByTime(2600));
    enter();
    enter();
    expect(screen.getByText(/296 km · 预计 09:25 抵达新加坡/)).toBeTruthy();
    enter();
    expect(onBoard).toHaveBeenCalledWith({
      dest: "SIN",
      seat: "08F",
      intent: "move",
      minutes: 25,
      flightNo: "TV854",
    });
  });
});

describe("tearing the pass", () => {
  function pass(tearable = true) {
    const onTear = vi.fn();
    render(
      <BoardingPass
        flightNo="TV854"
        dest={destinationByCode("SIN")}
        minutes={25}
        seat="01A"
        intent="study"
        title="背单词"
        boarding="现在"
        date={Date.parse("2025-03-07T09:00:00+01:00")}
        tearable={tearable}
        onTear={onTear}
      />,
    );
    const perf = document.querySelector<HTMLElement>(".pass2-perf")!;
    vi.spyOn(perf, "getBoundingClientRect").mockReturnValue(new DOMRect(100, 0, 400, 24));
    return { perf, onTear };
  }
  const rip = () => document.querySelector<HTMLElement>(".perf-rip")!.style.transform;

  it("prints the date, distance and barcode", () => {
    pass();
    expect(screen.getByText("2025/03/07")).toBeTruthy();
    expect(screen.getByText("296 km")).toBeTruthy();
    const widths = [...document.querySelectorAll<HTMLElement>(".barcode2 span")].map(
      (b) => b.style.width,
    );
    expect(widths.slice(0, 4)).toEqual(["6px", "4px", "2px", "4px"]);
  });

  it("tears on a press at 10 % and its release", () => {
    const { perf, onTear } = pass();
    fireEvent.pointerDown(perf, { clientX: 140 });
    expect(rip()).toBe("scaleX(0.1)");
    expect(onTear).not.toHaveBeenCalled();
    fireEvent.pointerUp(perf, { clientX: 140 });
    expect(onTear).toHaveBeenCalledTimes(1);
  });

  it("tears past 82 % before the release, and never moves the rip back", () => {
    const { perf, onTear } = pass();
    fireEvent.pointerDown(perf, { clientX: 100 });
    expect(rip()).toBe("scaleX(0.04)");
    fireEvent.pointerMove(perf, { clientX: 300 });
    fireEvent.pointerMove(perf, { clientX: 200 });
    expect(rip()).toBe("scaleX(0.5)");
    fireEvent.pointerMove(perf, { clientX: 430 });
    expect(onTear).toHaveBeenCalledTimes(1);
    fireEvent.pointerUp(perf, { clientX: 430 });
    expect(onTear).toHaveBeenCalledTimes(1);
  });

  it("does not tear on a cancelled pointer or while not tearable; a stub click tears", () => {
    const { perf, onTear } = pass();
    fireEvent.pointerDown(perf, { clientX: 300 });
    fireEvent.pointerCancel(perf);
    expect(onTear).not.toHaveBeenCalled();
    fireEvent.click(document.querySelector(".pass2-stub")!);
    expect(onTear).toHaveBeenCalledTimes(1);
  });

  it("ignores the gesture when the pass is not tearable", () => {
    const { perf, onTear } = pass(false);
    fireEvent.pointerDown(perf, { clientX: 300 });
    fireEvent.pointerUp(perf, { clientX: 300 });
    fireEvent.click(document.querySelector(".pass2-stub")!);
    expect(onTear).not.toHaveBeenCalled();
  });
});
