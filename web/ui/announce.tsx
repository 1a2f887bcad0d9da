import { useSyncExternalStore } from "react";

// What the page's one live region says: results and errors that appear as
// plain text elsewhere (sync, updates, the assistant's connection test, data
// notices) are also spoken by screen readers, politely.
let message = { text: "", serial: 0 };
const listeners = new Set<() => void>();

/** Has screen readers read `text` out once, after what they are saying now. */
export function announce(text: string): void {
  if (!text) return;
  message = { text, serial: message.serial + 1 };
  for (const listener of [...listeners]) listener();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** The live region itself, mounted once by the app shell; visually hidden. */
export function LiveRegion() {
  const current = useSyncExternalStore(subscribe, () => message);
  return (
    <div className="sr-only" role="status" aria-live="polite" aria-atomic="true">
      {/* A new node per message, so the same text said twice is read twice. */}
      <span key={current.serial}>{current.text}</span>
    </div>
  );
}
