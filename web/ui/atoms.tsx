import {
  Children,
  cloneElement,
  isValidElement,
  useId,
  useRef,
  type CSSProperties,
  type KeyboardEvent,
  type ReactNode,
} from "react";
import { readableAgainst } from "./contrast";
import { icons } from "./icons";

// The card colours that check buttons sit on, light and dark; a ring in a pale
// (or, in the dark, a deep) subject colour is moved to the nearest shade that
// stands out from them at 3:1.
const checkSurfaces = { light: "#ffffff", dark: "#1c1c1e" } as const;

function clampFraction(value: number): number {
  if (!Number.isFinite(value)) return value === Infinity ? 1 : 0;
  return Math.min(1, Math.max(0, value));
}

export interface ProgressBarProps {
  value: number;
  color: string;
  height?: number;
}

/** A rounded track whose fill shows `value` (clamped to 0..1). */
export function ProgressBar({ value, color, height = 4 }: ProgressBarProps) {
  return (
    <div className="bar" style={{ height }}>
      <div style={{ width: `${clampFraction(value) * 100}%`, background: color }} />
    </div>
  );
}

export interface CheckButtonProps {
  color: string;
  done: boolean;
  onToggle: () => void;
  label: string;
}

/** A round tick button in a subject colour; the caller owns the done state. */
export function CheckButton({ color, done, onToggle, label }: CheckButtonProps) {
  return (
    <button
      type="button"
      className={done ? "check is-done" : "check"}
      style={
        {
          "--ring": color,
          "--ring-light": readableAgainst(color, checkSurfaces.light, 3),
          "--ring-dark": readableAgainst(color, checkSurfaces.dark, 3),
        } as CSSProperties
      }
      aria-label={label}
      aria-pressed={done}
      onClick={(event) => {
        // The button often sits in a row that opens an editor on click.
        event.stopPropagation();
        onToggle();
      }}
    >
      {done ? icons.check(12) : null}
    </button>
  );
}

export interface SegmentedOption<T extends string> {
  value: T;
  label: string;
}

export interface SegmentedProps<T extends string> {
  value: T | null | undefined;
  options: readonly SegmentedOption<T>[];
  onChange: (value: T) => void;
  size?: "md" | "sm";
  /**
   * Names the row as a radio group: one Tab stop on the chosen option, the
   * arrow keys move and choose. Without it the row is a tab list (the Week
   * page's view switch).
   */
  label?: string;
}

const segmentKeys: Record<string, number> = {
  ArrowRight: 1,
  ArrowDown: 1,
  ArrowLeft: -1,
  ArrowUp: -1,
};

/** A row of mutually exclusive options. */
export function Segmented<T extends string>({
  value,
  options,
  onChange,
  size = "md",
  label,
}: SegmentedProps<T>) {
  const radio = label !== undefined;
  const chosen = options.findIndex((o) => o.value === value);
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = segmentKeys[event.key];
    const home = event.key === "Home" ? 0 : event.key === "End" ? options.length - 1 : -1;
    if (!radio || options.length === 0 || (step === undefined && home < 0)) return;
    event.preventDefault();
    const group = event.currentTarget;
    const buttons = [...group.querySelectorAll<HTMLButtonElement>("button")];
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = home >= 0 ? home : (Math.max(at, 0) + step + options.length) % options.length;
    buttons[next]?.focus();
    onChange(options[next].value);
    // What the choice shows may take the focus as it mounts (an editor's first
    // field); the arrow keys keep it on the group.
    queueMicrotask(() => group.querySelectorAll<HTMLButtonElement>("button")[next]?.focus());
  };
  return (
    <div
      role={radio ? "radiogroup" : "tablist"}
      aria-label={label}
      className={`segmented segmented-${size}`}
      onKeyDown={onKeyDown}
    >
      {options.map((option, index) => {
        const on = option.value === value;
        return (
          <button
            key={option.value}
            type="button"
            role={radio ? "radio" : "tab"}
            aria-checked={radio ? on : undefined}
            aria-selected={radio ? undefined : on}
            tabIndex={radio ? (on || (chosen < 0 && index === 0) ? 0 : -1) : undefined}
            className={on ? "is-on" : undefined}
            onClick={() => onChange(option.value)}
          >
            {option.label}
          </button>
        );
      })}
    </div>
  );
}

export interface EmptyStateProps {
  title: string;
  subtitle: string;
}

/** What a list shows when it has nothing in it. */
export function EmptyState({ title, subtitle }: EmptyStateProps) {
  return (
    <div className="empty">
      <strong>{title}</strong>
      <span>{subtitle}</span>
    </div>
  );
}

export interface PopupMenuProps {
  label: string;
  children: ReactNode;
}

/**
 * A "more" button with a pop-up menu of entries; any click inside the pop-up
 * closes it, and so does Escape. Opening it puts the focus on its first entry;
 * the arrow keys, Home and End move between entries, and Tab leaves the menu
 * closed. A menu that closes while the focus is inside gives the focus back to
 * its button.
 */
export function PopupMenu({ label, children }: PopupMenuProps) {
  const menu = useRef<HTMLDetailsElement>(null);
  const buttonId = useId();
  const entries = () => [
    ...(menu.current?.querySelectorAll<HTMLElement>('.menu-pop > [role="menuitem"]') ?? []),
  ];
  const close = () => {
    const details = menu.current;
    if (!details) return;
    const hadFocus = details.contains(document.activeElement);
    details.open = false;
    if (hadFocus) details.querySelector("summary")?.focus();
  };
  const onToggle = () => {
    if (menu.current?.open) entries()[0]?.focus();
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDetailsElement>) => {
    const details = menu.current;
    if (!details?.open) return;
    if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      close();
      return;
    }
    if (event.key === "Tab") {
      details.open = false;
      return;
    }
    const list = entries();
    if (list.length === 0) return;
    const at = list.indexOf(document.activeElement as HTMLElement);
    const next =
      event.key === "ArrowDown"
        ? (at + 1) % list.length
        : event.key === "ArrowUp"
          ? (at - 1 + list.length) % list.length
          : event.key === "Home"
            ? 0
            : event.key === "End"
              ? list.length - 1
              : -1;
    if (next < 0) return;
    event.preventDefault();
    list[next].focus();
  };
  return (
    // Clicks stop here so a menu inside a clickable row never triggers the row.
    <details
      className="menu"
      ref={menu}
      onClick={(event) => event.stopPropagation()}
      onKeyDown={onKeyDown}
      onToggle={onToggle}
    >
      <summary id={buttonId} aria-label={label} aria-haspopup="menu">
        {icons.more(16)}
      </summary>
      {/* Entries' own handlers have already run on the way up. */}
      <div className="menu-pop" role="menu" aria-labelledby={buttonId} onClick={close}>
        {Children.map(children, (child) =>
          isValidElement<{ role?: string; tabIndex?: number }>(child) && child.type === "button"
            ? cloneElement(child, { role: "menuitem", tabIndex: -1 })
            : child,
        )}
      </div>
    </details>
  );
}
