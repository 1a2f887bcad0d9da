import { useState, type InputHTMLAttributes } from "react";
import { minutesToClock } from "../planner";

/** Minutes of a whole, valid "HH:MM" (seconds allowed) as a time field reports it; else null. */
export function readTimeInput(text: string): number | null {
  const match = /^(\d{2}):(\d{2})(?::(\d{2})(?:\.\d{1,3})?)?$/.exec(text);
  if (!match) return null;
  const [hours, minutes, seconds] = [match[1], match[2], match[3] ?? "0"].map(Number);
  if (hours > 23 || minutes > 59 || seconds > 59) return null;
  return hours * 60 + minutes;
}

type TimeInputProps = Omit<
  InputHTMLAttributes<HTMLInputElement>,
  "type" | "value" | "onChange" | "onBlur"
> & {
  minutes: number;
  onCommit: (minutes: number) => void;
};

/**
 * A time field bound to a stored time. Only a whole, valid time is handed on; while the field
 * is empty or half typed it keeps what is typed (writing the stored value back would throw the
 * caret out of the field), and leaving it shows the stored time again.
 */
export function TimeInput({ minutes, onCommit, ...rest }: TimeInputProps) {
  const [typed, setTyped] = useState<string | null>(null);
  return (
    <input
      {...rest}
      type="time"
      value={typed ?? minutesToClock(minutes)}
      onChange={(event) => {
        const read = readTimeInput(event.target.value);
        if (read === null) {
          setTyped(event.target.value);
        } else {
          setTyped(null);
          onCommit(read);
        }
      }}
      onBlur={() => setTyped(null)}
    />
  );
}
