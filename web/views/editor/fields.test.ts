import { describe, expect, test } from "vitest";
import {
  clampDuration,
  cutPrefill,
  defaultSubjectColor,
  nextHalfHour,
  nextSubjectOrder,
  parseDateInput,
  parseDateTimeInput,
} from "./fields";
import type { Subject } from "../../planner";
import { at } from "../../testing";

describe("nextHalfHour", () => {
  test.each([
    ["10:00:45 stays at 10:00", at(2025, 3, 10, 10, 0, 45), at(2025, 3, 10, 10, 0)],
    ["10:01 goes to 10:30", at(2025, 3, 10, 10, 1), at(2025, 3, 10, 10, 30)],
    ["10:30 stays", at(2025, 3, 10, 10, 30), at(2025, 3, 10, 10, 30)],
    ["23:45 goes to the next midnight", at(2025, 3, 10, 23, 45), at(2025, 3, 11, 0, 0)],
    ["23:50 goes to the next midnight", at(2025, 3, 10, 23, 50), at(2025, 3, 11, 0, 0)],
    // The night the clocks go forward in Berlin (02:00 → 03:00).
    ["01:40 before the change", at(2025, 3, 30, 1, 40), at(2025, 3, 30, 3, 0)],
  ])("%s", (_name, input, expected) => {
    expect(nextHalfHour(input)).toBe(expected);
  });
});

test.each([
  ["30", 30],
  ["7", 7],
  ["1", 5],
  ["3", 5],
  ["", 5],
  ["  ", 5],
  ["abc", 5],
  ["999", 480],
  ["480", 480],
  ["-20", 5],
  ["12.6", 13],
])("clampDuration(%j) is %d", (text, expected) => {
  expect(clampDuration(text)).toBe(expected);
});

describe("cutPrefill", () => {
  const sixty = "一二三四五六七八九十".repeat(6);
  test.each([
    ["a 60-character text keeps its first 40", sixty, sixty.slice(0, 40)],
    ["a short text stays whole", "吉他换一套新弦", "吉他换一套新弦"],
    // 39 plain characters and then an emoji of two code units at 40 and 41.
    ["a pair across the cut is left out whole", "a".repeat(39) + "😀tail", "a".repeat(39)],
    ["a pair that ends at the cut stays", "a".repeat(38) + "😀tail", "a".repeat(38) + "😀"],
  ])("%s", (_name, text, expected) => {
    const cut = cutPrefill(text);
    expect(cut).toBe(expected);
    // No lone surrogate survives the cut.
    expect(encodeURIComponent(cut)).toBeTypeOf("string");
  });
});

test.each([
  ["2025-03-04T09:05", at(2025, 3, 4, 9, 5)],
  ["2025-03-30T23:59", at(2025, 3, 30, 23, 59)],
  ["", null],
  ["2025-02-30T10:00", null],
  ["2025-03-04", null],
  ["2025-03-04T24:00", null],
  // A year on its way to 2027, and years outside 1900–9999.
  ["0002-01-07T09:00", null],
  ["0202-01-07T09:00", null],
  ["1899-12-31T23:59", null],
  ["1900-01-01T00:00", at(1900, 1, 1, 0, 0)],
  ["9999-12-31T23:59", at(9999, 12, 31, 23, 59)],
  ["10000-01-01T00:00", null],
])("parseDateTimeInput(%j)", (value, expected) => {
  expect(parseDateTimeInput(value)).toBe(expected);
});

test.each([
  ["2025-03-04", at(2025, 3, 4, 9, 0)],
  ["2025-03-30", at(2025, 3, 30, 9, 0)],
  ["", null],
  ["2025-13-01", null],
  ["2025-03", null],
  ["2024-02-29", at(2024, 2, 29, 9, 0)],
  ["2025-02-29", null],
  ["0020-01-07", null],
  ["9999-12-31", at(9999, 12, 31, 9, 0)],
])("parseDateInput(%j) is 09:00 of that day", (value, expected) => {
  expect(parseDateInput(value)).toBe(expected);
});

const subject = (color: string, order: number): Subject => ({
  id: `s${order}`,
  name: `s${order}`,
  color,
  kind: "course",
  order,
});

test("a new subject takes the first unused palette colour, the first when all are used", () => {
  expect(defaultSubjectColor([])).toBe("#5E5CE6");
  expect(defaultSubjectColor([subject("#5E5CE6", 0), subject("#40C8E0", 1)])).toBe("#FF9F0A");
  const palette = ["#5E5CE6", "#FF9F0A", "#40C8E0", "#30D158", "#FF375F"];
  const more = ["#BF5AF2", "#FFD60A", "#0A84FF", "#AC8E68", "#FF6482"];
  const all = [...palette, ...more].map((c, i) => subject(c, i));
  expect(defaultSubjectColor(all)).toBe("#5E5CE6");
  expect(defaultSubjectColor(all.slice(1))).toBe("#5E5CE6");
  expect(defaultSubjectColor(all.filter((s) => s.color !== "#0A84FF"))).toBe("#0A84FF");
});

test("a new subject's order is one more than the largest, 0 when there are none", () => {
  expect(nextSubjectOrder([])).toBe(0);
  expect(nextSubjectOrder([subject("#000000", 3), subject("#000000", 1)])).toBe(4);
  expect(nextSubjectOrder([subject("#000000", -3), subject("#000000", -5)])).toBe(-2);
});
