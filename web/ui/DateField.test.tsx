import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, test } from "vitest";
import { DateField, readDateText, readDateTimeText } from "./DateField";

describe("readDateText and readDateTimeText", () => {
  test.each([
    ["2027-01-07", { year: 2027, month: 1, day: 7, hours: 0, minutes: 0 }],
    ["1900-01-01", { year: 1900, month: 1, day: 1, hours: 0, minutes: 0 }],
    ["9999-12-31", { year: 9999, month: 12, day: 31, hours: 0, minutes: 0 }],
    ["2024-02-29", { year: 2024, month: 2, day: 29, hours: 0, minutes: 0 }],
    ["2025-02-29", null],
    ["2100-02-29", null],
    ["2027-04-31", null],
    ["2027-13-01", null],
    ["2027-00-10", null],
    ["0002-01-07", null],
    ["0202-01-07", null],
    ["1899-12-31", null],
    ["27-01-07", null],
    ["", null],
  ])("date %j", (text, parts) => {
    expect(readDateText(text)).toEqual(parts);
  });

  test.each([
    ["2027-01-07T23:05", { year: 2027, month: 1, day: 7, hours: 23, minutes: 5 }],
    ["2027-01-07T23:05:30", { year: 2027, month: 1, day: 7, hours: 23, minutes: 5 }],
    ["2027-01-07T24:00", null],
    ["2027-01-07T12:60", null],
    ["0020-01-07T09:00", null],
    ["2027-01-07", null],
  ])("date-time %j", (text, parts) => {
    expect(readDateTimeText(text)).toEqual(parts);
  });
});

/** A date field over a stored date text, logging every value it hands on. */
function Bound({ start, log }: { start: string; log: string[] }) {
  const [stored, setStored] = useState(start);
  return (
    <>
      <DateField
        type="date"
        aria-label="日期"
        value={stored}
        read={(text) => (readDateText(text) ? text : null)}
        onCommit={(text) => {
          log.push(text);
          setStored(text);
        }}
      />
      <button type="button" onClick={() => setStored("2030-05-05")}>
        elsewhere
      </button>
    </>
  );
}

describe("DateField", () => {
  // What a web view's date field reports while a year is typed over 2026, digit by digit.
  const typingYear = ["0002-01-07", "0020-01-07", "0202-01-07", "2027-01-07"];

  test.each([
    { name: "a year typed over the current one", steps: typingYear, stored: ["2027-01-07"] },
    { name: "a year half typed", steps: typingYear.slice(0, 3), stored: [] },
    { name: "a field cleared", steps: [""], stored: [] },
    { name: "a whole date, then cleared", steps: ["2027-03-04", ""], stored: ["2027-03-04"] },
  ])(
    "$name: only a whole date is stored, the typed text stays until the field is left",
    ({ steps, stored }) => {
      const log: string[] = [];
      render(<Bound start="2026-01-07" log={log} />);
      const field = screen.getByLabelText<HTMLInputElement>("日期");
      field.focus();
      for (const value of steps) fireEvent.change(field, { target: { value } });
      expect(log).toEqual(stored);
      expect(field.value).toBe(steps.at(-1));
      fireEvent.blur(field);
      expect(field.value).toBe(stored.at(-1) ?? "2026-01-07");
    },
  );

  test("Escape shows the stored date again; a stored date that changes is shown once left", () => {
    render(<Bound start="2026-01-07" log={[]} />);
    const field = screen.getByLabelText<HTMLInputElement>("日期");
    field.focus();
    fireEvent.change(field, { target: { value: "0020-01-07" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(field.value).toBe("2026-01-07");

    fireEvent.change(field, { target: { value: "0202-01-07" } });
    act(() => screen.getByText("elsewhere").click());
    // The focus stays in the field: what is typed there is left alone.
    field.focus();
    expect(field.value).toBe("0202-01-07");
    fireEvent.blur(field);
    expect(field.value).toBe("2030-05-05");
  });

  test("a stored value that changes while the field is not focused is shown at once", () => {
    render(<Bound start="2026-01-07" log={[]} />);
    act(() => screen.getByText("elsewhere").click());
    expect(screen.getByLabelText<HTMLInputElement>("日期").value).toBe("2030-05-05");
  });
});
