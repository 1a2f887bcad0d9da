import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { Dial } from "./Dial";
import { DialCard } from "./DialCard";
import type { DialArc } from "./model";
import { at, doc, item, session, subject } from "../../testing";

const sleep: DialArc = {
  key: "sleep",
  start: 1410,
  end: 450,
  color: "#3A3A8C",
  opacity: 1,
  glow: false,
};

function arcEl(container: HTMLElement, key: string) {
  return container.querySelector<SVGCircleElement>(`[data-arc="${key}"]`);
}

describe("Dial", () => {
  test("draws each arc from its start angle over its length", () => {
    const arcs: DialArc[] = [
      sleep,
      { key: "noon", start: 690, end: 750, color: "#FF9F0A", opacity: 0.4, glow: false },
      { key: "now", start: 600, end: 650, color: "#7D7BFF", opacity: 1, glow: true },
    ];
    const { container } = render(
      <Dial arcs={arcs} now={at("10:20")} focusMinutes={65} goal={240} size={420} />,
    );
    const s = arcEl(container, "sleep")!;
    expect(s.style.strokeDasharray).toBe("120 360");
    // 23:30 is 172.5° from the top; the circle's own start is at 90°.
    expect(s.style.transform).toBe("rotate(82.5deg)");
    const noon = arcEl(container, "noon")!;
    expect(noon.style.strokeDasharray).toBe("15 360");
    expect(noon.style.transform).toBe("rotate(262.5deg)");
    expect(noon.style.opacity).toBe("0.4");
    expect(noon.getAttribute("class")).toBe("dial-arc");
    const now = arcEl(container, "now")!;
    expect(now.getAttribute("class")).toBe("dial-arc dial-glow");
    expect(now.getAttribute("stroke")).toBe("currentColor");
    expect(now.style.color).toBe("rgb(125, 123, 255)");
  });

  test("bedtime equal to wake is a whole ring; an item of no length draws nothing", () => {
    const arcs: DialArc[] = [
      { ...sleep, start: 420, end: 420 },
      { key: "zero", start: 600, end: 600, color: "#FF9F0A", opacity: 1, glow: false },
      { key: "negative", start: 600, end: 540, color: "#FF9F0A", opacity: 1, glow: false },
    ];
    const { container } = render(
      <Dial arcs={arcs} now={at("10:00")} focusMinutes={0} goal={240} size={420} />,
    );
    expect(arcEl(container, "sleep")!.style.strokeDasharray).toBe("360 360");
    expect(arcEl(container, "zero")).toBeNull();
    expect(arcEl(container, "negative")).toBeNull();
  });

  test.each([
    { focus: 0, goal: 240, band: null },
    { focus: 60, goal: 240, band: "90 360" },
    { focus: 500, goal: 240, band: "360 360" },
    { focus: 2, goal: 0, band: "360 360" },
  ])("goal band for $focus of $goal minutes", ({ focus, goal, band }) => {
    const { container } = render(
      <Dial arcs={[sleep]} now={at("10:00")} focusMinutes={focus} goal={goal} size={420} />,
    );
    const el = container.querySelector<SVGCircleElement>(".dial-goal");
    expect(el?.style.strokeDasharray ?? null).toBe(band);
  });

  test("centre texts, label and the now hand", () => {
    const now = at("18:00", "2025-03-12", 30);
    const { container } = render(
      <Dial arcs={[sleep]} now={now} focusMinutes={65} goal={240} size={240} />,
    );
    expect(screen.getByRole("img").getAttribute("aria-label")).toBe(
      "今天的 24 小时表盘，现在 18:00",
    );
    const dial = container.querySelector<HTMLElement>(".dial")!;
    expect([dial.style.width, dial.style.height]).toEqual(["240px", "240px"]);
    const part = (c: string) => container.querySelector<HTMLElement>(c)!;
    expect(part(".dial-now").textContent).toBe("现在");
    expect(part(".dial-time").textContent).toBe("18:00");
    expect(part(".dial-focus").textContent).toBe("已专注 1:05 / 4:00");
    // Small dials keep their small texts readable.
    expect(part(".dial-now").style.fontSize).toBe("9px");
    expect(part(".dial-focus").style.fontSize).toBe("10px");
    expect(parseFloat(part(".dial-time").style.fontSize)).toBeCloseTo(31.2);

    // Half a minute past 18:00 the hand points just right of the 3 o'clock mark.
    const hand = part(".dial-hand line");
    expect(Number(hand.getAttribute("x1"))).toBeCloseTo(328, 0);
    expect(Number(hand.getAttribute("y2"))).toBeCloseTo(200 + 183 * Math.sin(Math.PI / 1440), 5);
    expect(Number(part(".dial-hand circle").getAttribute("r"))).toBe(4.5);
  });
});

describe("DialCard", () => {
  afterEach(() => vi.unstubAllGlobals());

  test("head, arcs and the legend of the five first subjects", () => {
    const subjects = [7, 3, 5, 0, 1, 3, 9].map((order, i) =>
      subject({ id: `s${i}`, name: `科目${i}`, order }),
    );
    const data = doc({
      subjects,
      items: [item({ start: at("10:00"), subjectId: "s3" })],
      sessions: [
        // Monday and Tuesday of this week, and last Sunday night.
        session(at("09:00", "2025-03-10"), 60, "s3"),
        session(at("20:00", "2025-03-11"), 30, "s3"),
        session(at("22:00", "2025-03-09"), 45, "s3"),
      ],
      settings: { goal: 240, bedtime: 1380, wake: 450 },
    });
    const { container } = render(<DialCard data={data} now={at("10:05")} />);

    const card = screen.getByRole("region", { name: "你的 24 小时" });
    expect(card.querySelector("h2")?.textContent).toBe("你的 24 小时");
    expect(card.querySelector(".dial-card-head p")?.textContent).toBe(
      "睡 8.5 小时 · 专注目标 4 小时",
    );
    expect(card.querySelector(".pill")?.textContent).toBe("正午在上方");
    expect(container.querySelectorAll(".dial-arc")).toHaveLength(2);
    expect(container.querySelector<HTMLElement>(".dial")!.style.width).toBe("420px");

    const legend = [...card.querySelectorAll(".legend-item")].map((el) => [
      el.querySelector(".legend-name")?.textContent,
      el.querySelector(".legend-sub")?.textContent,
    ]);
    expect(legend).toEqual([
      ["科目3", "本周 1h 30m"],
      ["科目4", "本周 0m"],
      ["科目1", "本周 0m"],
      ["科目5", "本周 0m"],
      ["科目2", "本周 0m"],
      ["睡眠", "目标 23:00"],
    ]);
    const swatch = card.querySelector<HTMLElement>(".legend-item:last-child .legend-swatch")!;
    expect(swatch.style.background).toBe("var(--sleep)");
  });

  test("sizes the dial from its stage and stops watching when it goes away", () => {
    const observers: { callback: ResizeObserverCallback; disconnect: () => void }[] = [];
    vi.stubGlobal(
      "ResizeObserver",
      class {
        disconnect = vi.fn();
        constructor(callback: ResizeObserverCallback) {
          observers.push({ callback, disconnect: this.disconnect });
        }
        observe() {}
        unobserve() {}
      },
    );
    const { container, unmount } = render(<DialCard data={doc()} now={at("10:00")} />);
    const dial = () => container.querySelector<HTMLElement>(".dial")!.style.width;
    expect(dial()).toBe("420px");
    expect(observers).toHaveLength(1);

    const resize = (width: number, height: number) =>
      act(() =>
        observers[0].callback(
          [{ contentRect: { width, height } } as ResizeObserverEntry],
          {} as ResizeObserver,
        ),
      );
    resize(300, 900);
    expect(dial()).toBe("292px");
    resize(1200, 1200);
    expect(dial()).toBe("470px");
    resize(120, 80);
    expect(dial()).toBe("240px");

    unmount();
    expect(observers[0].disconnect).toHaveBeenCalled();
  });
});
