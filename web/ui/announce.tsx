import { useCallback, useEffect, useRef } from "react";
import { createStore, useStore } from "../planner";
import { outsideLayersAttribute } from "./layers";

// What the page's one live region says: results and errors that appear as
// plain text elsewhere (sync, updates, the assistant's connection test, data
// notices) are also spoken by screen readers, politely.
const message = createStore({ text: "", serial: 0 });

/** Has screen readers read `text` out once, after what they are saying now. */
export function announce(text: string): void {
  if (!text) return;
  message.set({ text, serial: message.get().serial + 1 });
}

/**
 * An `announce` for values that change in steps (a time field under the arrow
 * keys or as it is typed): only the last text of a run is said, `delay` ms
 * after it, so a run of steps is one result. Pending text is dropped when the
 * caller goes away.
 */
export function useSettledAnnounce(delay = 800): (text: string) => void {
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  return useCallback(
    (text: string) => {
      clearTimeout(timer.current);
      timer.current = setTimeout(() => announce(text), delay);
    },
    [delay],
  );
}

/** The live region itself, mounted once by the app shell; visually hidden. */
export function LiveRegion() {
  const current = useStore(message);
  return (
    <div
      className="sr-only"
      role="status"
      aria-live="polite"
      aria-atomic="true"
      {...{ [outsideLayersAttribute]: "" }}
    >
      {/* A new node per message, so the same text said twice is read twice. */}
      <span key={current.serial}>{current.text}</span>
    </div>
  );
}
