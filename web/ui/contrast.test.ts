import { describe, expect, test } from "vitest";
import { contrastRatio, readableAgainst } from "./contrast";

describe("contrastRatio", () => {
  test.each([
    ["#000000", "#ffffff", 21],
    ["#ffffff", "#ffffff", 1],
    ["#6e6e73", "#ffffff", 5.1],
    ["#d70015", "#ffffff", 5.38],
  ])("%s on %s", (a, b, expected) => {
    expect(contrastRatio(a, b)).toBeCloseTo(expected, 1);
    expect(contrastRatio(b, a)).toBeCloseTo(expected, 1);
  });

  test("an unreadable colour gives NaN", () => {
    expect(contrastRatio("red", "#ffffff")).toBeNaN();
  });
});

describe("readableAgainst", () => {
  test.each([
    // A pale yellow on white is darkened, a deep violet on the dark card lightened.
    ["#FFD60A", "#ffffff"],
    ["#40C8E0", "#ffffff"],
    ["#30D158", "#ffffff"],
    ["#3a3a8c", "#1c1c1e"],
  ])("%s against %s reaches 3:1", (color, background) => {
    const moved = readableAgainst(color, background, 3);
    expect(moved).not.toBe(color);
    expect(contrastRatio(moved, background)).toBeGreaterThanOrEqual(3);
    // The nearest such shade: one step less would not reach it.
    expect(contrastRatio(moved, background)).toBeLessThan(3.1);
  });

  test("a colour that already reads is kept, and so is one it cannot parse", () => {
    expect(readableAgainst("#5E5CE6", "#ffffff", 3)).toBe("#5E5CE6");
    expect(readableAgainst("tomato", "#ffffff", 3)).toBe("tomato");
  });
});
