import { describe, expect, it } from "vitest";
import {
  barcodeBars,
  defaultFlight,
  flightNumber,
  flightPhaseLabel,
  initialRulerMinutes,
  polylinePath,
} from "../flight/flight";
import { originAirport, projectLatLon } from "../flight/geo";
import { focusTint, formatCountdown, loadFocusMode, seededRandom, smoothstep } from "./shared";

describe("seededRandom", () => {
  it("gives the published check values", () => {
    const next = seededRandom("abc");
    expect(next()).toBeCloseTo(0.8397557, 7);
    expect(next()).toBeCloseTo(0.3706473, 7);
    expect(next()).toBeCloseTo(0.2002363, 7);
  });

  it("depends only on the text and stays in [0, 1)", () => {
    const a = seededRandom("专注-1");
    const b = seededRandom("专注-1");
    for (let i = 0; i < 200; i++) {
      const v = a();
      expect(v).toBe(b());
      expect(v).toBeGreaterThanOrEqual(0);
      expect(v).toBeLessThan(1);
    }
    expect(seededRandom("")()).toBe(seededRandom("")());
  });
});

describe("flight numbers and barcodes", () => {
  it("flies the item abc as TV854", () => {
    expect(flightNumber("abc")).toBe("TV854");
  });

  it("starts the barcode of TV854 seat 01A with the known widths", () => {
    const bars = barcodeBars("TV85401A");
    expect(bars).toHaveLength(44);
    expect(bars.slice(0, 10)).toEqual([3, 2, 1, 2, 1, 1, 2, 1, 1, 3]);
    expect(bars.every((w) => w >= 1 && w <= 4)).toBe(true);
  });

  it("fills a default flight from the session's props", () => {
    expect(defaultFlight({ durationMin: 25, seed: "abc" })).toEqual({
      dest: "SIN",
      seat: "01A",
      intent: "study",
      minutes: 25,
      flightNo: "TV854",
    });
  });
});

describe("formatCountdown", () => {
  it.each([
    [0, "00:00"],
    [-5, "00:00"],
    [59.1, "01:00"],
    [61, "01:01"],
    [1499.2, "25:00"],
    [7500, "125:00"],
    [Number.NaN, "00:00"],
  ])("%d s reads %s", (s, text) => expect(formatCountdown(s)).toBe(text));
});

describe("small rules", () => {
  it("smoothsteps between its edges", () => {
    expect(smoothstep(0, 1, -1)).toBe(0);
    expect(smoothstep(0, 1, 0.5)).toBe(0.5);
    expect(smoothstep(0, 1, 2)).toBe(1);
    expect(smoothstep(0.04, 0.12, 0.08)).toBeCloseTo(0.5, 10);
  });

  it.each([
    [0, false, "滑行起飞"],
    [0.05, false, "爬升"],
    [0.5, false, "巡航"],
    [0.95, false, "下降"],
    [1, false, "已降落"],
    [0.5, true, "盘旋等待"],
  ])("phase at %d (paused %s) is %s", (p, paused, label) => {
    expect(flightPhaseLabel(p, paused)).toBe(label);
  });

  it("writes polylines with one decimal", () => {
    expect(polylinePath([projectLatLon(originAirport)])).toBe("M4171.0 5225.4");
    expect(
      polylinePath([
        { x: 1, y: 2 },
        { x: 3.25, y: -4 },
      ]),
    ).toBe("M1.0 2.0L3.3 -4.0");
  });

  it.each([
    [22, 20],
    [23, 25],
    [300, 240],
    [5, 10],
    [0, 25],
    [-10, 25],
    [Number.NaN, 25],
    [undefined, 25],
  ])("starts the ruler for a %s-minute item at %i", (duration, minutes) => {
    expect(initialRulerMinutes(duration)).toBe(minutes);
  });

  it("tints by the subject's colour, else the default violet", () => {
    expect(focusTint({ color: "#FF9F0A" })).toBe("#FF9F0A");
    expect(focusTint(null)).toBe("#7D7BFF");
  });

  it("reads the stored mode, flight for anything else", () => {
    expect(loadFocusMode()).toBe("flight");
    localStorage.setItem("tavrel.focusMode", "launch");
    expect(loadFocusMode()).toBe("launch");
    localStorage.setItem("tavrel.focusMode", "rocket");
    expect(loadFocusMode()).toBe("flight");
  });
});
