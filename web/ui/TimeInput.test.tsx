import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test } from "vitest";
import { readTimeInput, TimeInput } from "./TimeInput";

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
});
