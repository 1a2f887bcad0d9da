// The shell's window module: moving the window from the page's drag regions
// (elements marked with data-tavrel-drag-region, e.g. the toolbar).
import { invoke } from "./invoke";

const dragRegionSelector = "[data-tavrel-drag-region]";
// Presses on controls inside a drag region act on the control, not the window.
const interactiveSelector =
  'button, a[href], input, select, textarea, label, summary, [role="button"], [role="tab"], [role="menuitem"], [contenteditable="true"], [data-tavrel-no-drag]';

/** Moves the window with the pointer while the primary button stays down. */
export function startDragging(): Promise<void> {
  return invoke<null>("plugin:window|start_dragging").then(() => undefined);
}

/** Whether a press on this element should move the window. */
export function startsWindowDrag(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false;
  const region = target.closest(dragRegionSelector);
  if (!region) return false;
  const control = target.closest(interactiveSelector);
  return !control || !region.contains(control) || control === region;
}

/**
 * Listens for primary-button presses on drag regions and hands them to the
 * host. Returns the function that stops listening.
 */
export function installDragRegions(root: Document = document): () => void {
  const onMouseDown = (event: MouseEvent) => {
    if (event.button !== 0 || event.detail > 1 || !startsWindowDrag(event.target)) return;
    // The press is the window's now: keep the page from selecting text.
    event.preventDefault();
    startDragging().catch(() => undefined);
  };
  root.addEventListener("mousedown", onMouseDown);
  return () => root.removeEventListener("mousedown", onMouseDown);
}
