import { useRef, useState, type InputHTMLAttributes } from "react";
import { minutesToClock } from "../planner";

/** Minutes of a whole, valid "HH:MM" (seconds allowed) as a time field reports it; else null. */
export function readTimeInput(text: string): number | null {
  const match = /^(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?$/.exec(text);
  if (!match) return null;
  const [hours, minutes, seconds] = [match[1], match[2], match[3] ?? "0"].map(Number);
  if (hours > 23 || minutes > 59 || seconds > 59) return null;
  return hours * 60 + minutes;
}

/**
 * Minutes of a time as a student types it: "23:00", "7:30" or four digits straight through
 * ("2300", "0700"); null while it is not a whole time of day. Three digits stay incomplete, so
 * that "230" on the way to "2300" is never taken for 02:30.
 */
export function readTypedTime(text: string): number | null {
  const whole = readTimeInput(text);
  if (whole !== null) return whole;
  const match = /^(?:(\d{1,2}):(\d{2})|(\d{2})(\d{2}))$/.exec(text.trim());
  if (!match) return null;
  const hours = Number(match[1] ?? match[3]);
  const minutes = Number(match[2] ?? match[4]);
  if (hours > 23 || minutes > 59) return null;
  return hours * 60 + minutes;
}

type TimeInputProps = Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "type" | "value" | "onChange" | "onBlur" | "onFocus" | "onKeyDown" | "onMouseDown" | "onMouseUp"
> & {
  minutes: number;
  onCommit: (minutes: number) => void;
};

/**
 * A 24-hour time field bound to a stored time. It is a text field of its own rather than the
 * web view's time field, whose hour part never moves on to the minutes as digits are typed, so
 * that "2300" typed straight through gives 23:00 in every web view and under every locale.
 *
 * While the field has focus its text stays as typed; only a whole time is handed on. Leaving it
 * or pressing Escape shows the stored time again. Focusing it selects its text, so that what is
 * typed replaces the time shown. The up and down arrows step the hour, as the web view's own
 * time field does with its hour part.
 */
export function TimeInput({ minutes, onCommit, ...rest }: TimeInputProps) {
  const [typed, setTyped] = useState<string | null>(null);
  // A mouse press that focuses the field would put the caret where it landed and drop the
  // selection made on focus; the release that follows keeps it.
  const keepSelection = useRef(false);
  return (
    <input
      inputMode="numeric"
      autoComplete="off"
      spellCheck={false}
      maxLength={5}
      placeholder="00:00"
      {...rest}
      type="text"
      value={typed ?? minutesToClock(minutes)}
      onChange={(event) => {
        const text = event.target.value;
        setTyped(text);
        const read = readTypedTime(text);
        if (read !== null) onCommit(read);
      }}
      onFocus={(event) => event.target.select()}
      onMouseDown={(event) => {
        keepSelection.current = document.activeElement !== event.currentTarget;
      }}
      onMouseUp={(event) => {
        if (keepSelection.current) event.preventDefault();
        keepSelection.current = false;
      }}
      onKeyDown={(event) => {
        if (event.key === "Escape") setTyped(null);
        if (event.key === "ArrowUp" || event.key === "ArrowDown") {
          event.preventDefault();
          const shown = readTypedTime(typed ?? "") ?? minutes;
          const next = (shown + (event.key === "ArrowUp" ? 60 : -60) + 1440) % 1440;
          setTyped(minutesToClock(next));
          onCommit(next);
        }
      }}
      onBlur={() => setTyped(null)}
    />
  );
}
