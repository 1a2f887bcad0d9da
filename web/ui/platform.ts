// Platform flags of the page, fixed when the page loads.

function platformText(): string {
  if (typeof navigator === "undefined") return "";
  return navigator.platform || navigator.userAgent || "";
}

/** The page runs on an Apple system (the shortcuts then use the Command key). */
export const isMac: boolean = /Mac|iPhone|iPad/.test(platformText());

/** The label of the shortcut modifier key. */
export const shortcutModifier: "⌘" | "Ctrl" = isMac ? "⌘" : "Ctrl";

/** The desktop host's script bridge is present: the page runs inside the host. */
export const inShell: boolean =
  typeof window !== "undefined" &&
  (window as { __TAVREL_HOST__?: unknown }).__TAVREL_HOST__ != null;

/**
 * Marks an element as part of the window's drag region. The host moves the
 * window when a press starts on a marked element; buttons and tabs stay unmarked.
 */
export const dragRegionAttr = "data-tavrel-drag-region";

/** Spread onto an element to mark it as a drag region. */
export const dragRegionProps: Readonly<Record<typeof dragRegionAttr, "">> = {
  [dragRegionAttr]: "",
};
