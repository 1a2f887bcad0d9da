import type { ReactElement } from "react";

const stroke = {
  fill: "none",
  stroke: "currentColor",
  strokeWidth: 1.8,
  strokeLinecap: "round",
} as const;

/** The speech bubble of the assistant's button. */
export function chatIcon(size = 20): ReactElement {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      aria-hidden="true"
      {...stroke}
      strokeLinejoin="round"
    >
      <path d="M20 12.5a7.5 7.5 0 0 1-11.2 6.5L4 20l1.2-4.2A7.5 7.5 0 1 1 20 12.5Z" />
    </svg>
  );
}

/** The gear of the connection settings. */
export function settingsIcon(size = 15): ReactElement {
  return (
    <svg width={size} height={size} viewBox="0 0 24 24" aria-hidden="true" {...stroke}>
      <circle cx="12" cy="12" r="3" />
      <path d="M12 2.5v2.2M12 19.3v2.2M4.6 4.6l1.6 1.6M17.8 17.8l1.6 1.6M2.5 12h2.2M19.3 12h2.2M4.6 19.4l1.6-1.6M17.8 6.2l1.6-1.6" />
    </svg>
  );
}
