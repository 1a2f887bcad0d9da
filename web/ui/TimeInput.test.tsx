import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test } from "vitest";
import { readTimeInput, readTypedTime, TimeInput } from "./TimeInput";

describe("readTimeInput", () => {
  test.each([
    ["21:00", 1260],
    ["00:00", 0],
    ["23:59", 1439],
    ["07:30:15", 450],
    ["07:30:15.250", 450],
    ["", null],
    ["2", null],
    ["21:", null],
    ["7:30", null],
    ["24:00", null],
    ["12:60", null],
    ["12:30:60", null],
    ["ab:cd", null],
    [" 21:00", null],
  ])("%j → %j", (text, minutes) => {
    expect(readTimeInput(text)).toBe(minutes);
  });
});

describe("readTypedTime", () => {
  test.each([
    ["2300", 1380],
    ["0700", 420],
    ["23:00", 1380],
    ["7:30", 450],
    ["07:30:15", 450],
    ["0000", 0],
    ["2359", 1439],
    ["2", null],
    ["23", null],
    ["230", null],
    ["23:", null],
    ["23:0", null],
    ["2400", null],
    ["1260", null],
    ["24:00", null],
    ["7:5", null],
    ["ab:cd", null],
    ["", null],
  ])("%j → %j", (text, minutes) => {
    expect(readTypedTime(text)).toBe(minutes);
  });
});

/** A field over a stored time, logging every time it hands on. */
function Bound({ start, log }: { start: number; log: number[] }) {
  const [minutes, setMinutes] = useState(start);
  return (
    <TimeInput
      aria-label="睡觉"
      minutes={minutes}
      onCommit={(m) => {
        log.push(m);
        setMinutes(m);
      }}
    />
  );
}

describe("TimeInput", () => {
  // What the field reports while the bedtime's hour is cleared and 21 typed over it; "typed" is
  // what it shows before it is left, "left" what it shows after.
  test.each([
    { name: "cleared, then a whole time", steps: ["", "21:30"], stored: [1290], typed: "21:30" },
    { name: "cleared", steps: [""], stored: [], typed: "" },
    {
      name: "whole times as typed",
      steps: ["02:30", "21:30"],
      stored: [150, 1290],
      typed: "21:30",
    },
  ])("$name", ({ steps, stored, typed }) => {
    const log: number[] = [];
    render(<Bound start={1410} log={log} />);
    const field = screen.getByLabelText<HTMLInputElement>("睡觉");
    for (const value of steps) fireEvent.change(field, { target: { value } });
    expect(log).toEqual(stored);
    expect(field.value).toBe(typed);
    fireEvent.blur(field);
    expect(field.value).toBe(stored.length > 0 ? typed : "23:30");
  });

  // Digit by digit, as a student types a time straight through.
  test.each([
    { typed: ["2", "23", "230", "2300"], stored: [1380], left: "23:00" },
    { typed: ["0", "07", "070", "0700"], stored: [420], left: "07:00" },
    { typed: ["7", "7:", "7:3", "7:30"], stored: [450], left: "07:30" },
    { typed: ["2", "23"], stored: [], left: "23:30" },
  ])("typing $typed stores $stored", ({ typed, stored, left }) => {
    const log: number[] = [];
    render(<Bound start={1410} log={log} />);
    const field = screen.getByLabelText<HTMLInputElement>("睡觉");
    field.focus();
    for (const value of typed) fireEvent.change(field, { target: { value } });
    expect(log).toEqual(stored);
    expect(field.value).toBe(typed.at(-1));
    fireEvent.blur(field);
    expect(field.value).toBe(left);
  });

  test("focus selects the time shown; Escape shows the stored time again", () => {
    const log: number[] = [];
    render(<Bound start={1410} log={log} />);
    const field = screen.getByLabelText<HTMLInputElement>("睡觉");
    fireEvent.focus(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 5]);
    fireEvent.change(field, { target: { value: "21" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(field.value).toBe("23:30");
    expect(log).toEqual([]);
  });

  test("the arrows step the hour around the clock, from what is typed when it is whole", () => {
    const log: number[] = [];
    render(<Bound start={1410} log={log} />);
    const field = screen.getByLabelText<HTMLInputElement>("睡觉");
    field.focus();
    fireEvent.keyDown(field, { key: "ArrowUp" });
    expect(field.value).toBe("00:30");
    fireEvent.change(field, { target: { value: "0715" } });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(field.value).toBe("05:15");
    fireEvent.change(field, { target: { value: "7" } });
    fireEvent.keyDown(field, { key: "ArrowDown" });
    expect(field.value).toBe("04:15");
    expect(log).toEqual([30, 435, 375, 315, 255]);
  });
});
