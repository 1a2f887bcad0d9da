import { useLayoutEffect, useRef, type InputHTMLAttributes } from "react";

/** The years a date field takes; a year being typed (0002, 0020, 0202) is outside them. */
export const firstYear = 1900;
export const lastYear = 9999;

export interface DateParts {
  year: number;
  month: number;
  day: number;
  hours: number;
  minutes: number;
}

const datePattern = /^(\d{4})-(\d{2})-(\d{2})$/;
const dateTimePattern = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::\d{2}(?:\.\d+)?)?$/;

function realParts(m: RegExpExecArray, hours = 0, minutes = 0): DateParts | null {
  const [year, month, day] = [m[1], m[2], m[3]].map(Number);
  if (year < firstYear || year > lastYear || month < 1 || month > 12) return null;
  // Day 0 of the next month is the last day of this one.
  if (day < 1 || day > new Date(Date.UTC(year, month, 0)).getUTCDate()) return null;
  if (hours > 23 || minutes > 59) return null;
  return { year, month, day, hours, minutes };
}

/** A date field's value ("2025-03-04") as its parts, or null unless it names a real day of 1900–9999. */
export function readDateText(text: string): DateParts | null {
  const m = datePattern.exec(text);
  return m ? realParts(m) : null;
}

/** A date-time field's value ("2025-03-04T09:05") as its parts, or null unless whole and real. */
export function readDateTimeText(text: string): DateParts | null {
  const m = dateTimePattern.exec(text);
  return m ? realParts(m, Number(m[4]), Number(m[5])) : null;
}

type DateFieldProps<T> = Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "type" | "value" | "defaultValue" | "onChange" | "onBlur"
> & {
  type: "date" | "datetime-local";
  /** The field's text for the stored value. */
  value: string;
  /**
   * What the field's text stands for, or null while it is not a whole value to store (half
   * typed, out of range). The field itself is handed in for what its text does not tell, such
   * as whether an empty text is a cleared field or a half-typed one.
   */
  read: (text: string, field: HTMLInputElement) => T | null;
  onCommit: (value: T) => void;
};

/**
 * A date or date-time field over a stored value. The web view's date fields report every
 * keystroke (a year being typed reads 0002, then 0020, then 0202) and start the part over when
 * their text is set, so while the field has focus nothing writes to it: only a whole value that
 * `read` accepts is handed on. Leaving the field, or pressing Escape in it, shows the stored
 * value again; a stored value that changes meanwhile is shown once the field is left.
 */
export function DateField<T>({
  type,
  value,
  read,
  onCommit,
  onKeyDown,
  ...rest
}: DateFieldProps<T>) {
  const ref = useRef<HTMLInputElement>(null);

  const showStored = () => {
    const field = ref.current;
    if (field && field.value !== value) field.value = value;
  };

  useLayoutEffect(() => {
    const field = ref.current;
    if (field && document.activeElement !== field) showStored();
  });

  return (
    <input
      {...rest}
      ref={ref}
      type={type}
      onChange={(event) => {
        const next = read(event.target.value, event.target);
        if (next !== null) onCommit(next);
      }}
      onKeyDown={(event) => {
        if (event.key === "Escape") showStored();
        onKeyDown?.(event);
      }}
      onBlur={showStored}
    />
  );
}
