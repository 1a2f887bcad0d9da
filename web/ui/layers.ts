// Keyboard focus for the page's layers (sheets, dialogs, the focus overlay,
// the assistant): one stack, so only the topmost layer takes Escape and keeps
// Tab inside, and focus goes back where it came from when a layer closes.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

const focusableSelector = [
  "a[href]",
  "button",
  "input:not([type=hidden])",
  "select",
  "textarea",
  "summary",
  "iframe",
  "[tabindex]",
  '[contenteditable="true"]',
].join(",");

/** Whether the element can take the focus: enabled and shown (Tab may still skip it). */
function canFocus(el: Element): el is HTMLElement {
  if (!(el instanceof HTMLElement) || !el.isConnected) return false;
  if (el.matches(":disabled") || el.closest("[inert]")) return false;
  // Only the summary of a closed disclosure is shown.
  const closed = el.closest("details:not([open])");
  if (closed && !(el.tagName === "SUMMARY" && el.parentElement === closed)) return false;
  if (typeof el.checkVisibility === "function" && !el.checkVisibility({ visibilityProperty: true }))
    return false;
  return true;
}

/** Whether Tab can reach the element: it can take the focus and is not taken out of the order. */
export function isTabbable(el: Element): el is HTMLElement {
  if (!canFocus(el)) return false;
  const index = el.getAttribute("tabindex");
  return index === null || Number(index) >= 0;
}

/** A frame guard (see `frameGuardProps`) is never a stop of its own. */
const guardAttribute = "data-frame-guard";

export function tabbablesIn(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll(focusableSelector)].filter(
    (el): el is HTMLElement => isTabbable(el) && !el.hasAttribute(guardAttribute),
  );
}

/** True while a button (or something acting as one) holds the keyboard focus. */
export function isButtonFocused(): boolean {
  const active = document.activeElement;
  return (
    active instanceof HTMLElement &&
    active.matches('button, summary, a[href], [role="button"], input, select, textarea')
  );
}

/** Focus lost to the page: nothing, or the body. */
function focusLost(): boolean {
  const active = document.activeElement;
  return active === null || active === document.body || !active.isConnected;
}

/** Where a focused control stood among its neighbours, to find the next one when it goes. */
interface Place {
  list: HTMLElement[];
  index: number;
}

function placeOf(root: ParentNode, el: HTMLElement): Place {
  const list = tabbablesIn(root);
  return { list, index: list.indexOf(el) };
}

/** Focuses the control after the remembered one (the next row, the button that stays), else the one before. */
function focusNear(place: Place, accept: (el: HTMLElement) => boolean = () => true): boolean {
  const { list, index } = place;
  const order = [...list.slice(index + 1), ...(index >= 0 ? list.slice(0, index).reverse() : [])];
  if (index >= 0) order.unshift(list[index]);
  for (const el of order) {
    if (isTabbable(el) && accept(el)) {
      el.focus();
      if (document.activeElement === el) return true;
    }
  }
  return false;
}

export interface LayerOptions {
  /** A modal layer: everything outside it (and outside the layers above it) is inert while it is open. */
  modal?: boolean;
  /** Escape while this layer is the topmost one. */
  onEscape?: () => void;
  /** Take Escape only while the focus is inside the layer (a panel that leaves the page usable). */
  escapeInsideOnly?: boolean;
  /** Keep Tab and Shift+Tab inside the layer (default true). */
  trap?: boolean;
  /** Move the focus in when the layer opens (default true). */
  takeFocus?: boolean;
  /** Where focus goes on opening when the layer does not hold it yet: default the first field, else the layer itself. */
  initialFocus?: () => HTMLElement | null;
  /** Where focus goes back on closing: default the control that had it when the layer opened. */
  returnFocus?: () => HTMLElement | null;
  /** When the focused control inside goes away: the next control (default), or the layer itself. */
  keep?: "next" | "layer";
}

interface Layer {
  el: () => HTMLElement | null;
  options: () => LayerOptions;
}

const stack: Layer[] = [];

function topLayer(): Layer | undefined {
  return stack[stack.length - 1];
}

function inAnyLayer(node: Node): boolean {
  return stack.some((layer) => layer.el()?.contains(node));
}

/**
 * Tab in the web view of the desktop host: with Shift held it reports the key
 * "Unidentified" (the keyboard's left-tab key), so the key's code decides.
 */
function isTabKey(event: KeyboardEvent): boolean {
  return event.key === "Tab" || event.code === "Tab";
}

// A cross-origin frame's controls cannot be focused from this page, but the
// browser's own Tab from the element just before a frame moves into the
// frame's first control. So the element before each frame of a layer is a
// guard: Tab "to the frame" focuses the guard and lets the key's own action
// go on from there; Shift+Tab out of the frame's first control lands on the
// guard, which hands the focus to the control before the frame (or, at the
// layer's start, to its last control).
let enteringFrame = false;

/** The properties of the guard rendered right before a frame inside a layer. */
export const frameGuardProps = { tabIndex: 0, [guardAttribute]: "" } as const;

function focusFrame(event: KeyboardEvent, frame: HTMLElement): boolean {
  const guard = frame.previousElementSibling;
  if (event.shiftKey || !(guard instanceof HTMLElement) || !guard.hasAttribute(guardAttribute))
    return false;
  enteringFrame = true;
  try {
    guard.focus();
  } finally {
    enteringFrame = false;
  }
  // No preventDefault: the key's own action moves on from the guard into the frame.
  return document.activeElement === guard;
}

function onGuardFocus(event: FocusEvent): void {
  const guard = event.target;
  if (enteringFrame || !(guard instanceof HTMLElement) || !guard.hasAttribute(guardAttribute))
    return;
  const root =
    [...stack]
      .reverse()
      .find((layer) => layer.el()?.contains(guard))
      ?.el() ?? document.body;
  const list = tabbablesIn(root);
  const before = [...list]
    .reverse()
    .find((el) => guard.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING);
  (before ?? list[list.length - 1] ?? root).focus();
}

function trapTab(event: KeyboardEvent, root: HTMLElement): void {
  const list = tabbablesIn(root);
  const active = document.activeElement;
  let target: HTMLElement | undefined;
  if (list.length === 0) {
    target = root;
  } else if (!active || active === root || !root.contains(active)) {
    target = event.shiftKey ? list[list.length - 1] : list[0];
  } else {
    const index = list.indexOf(active as HTMLElement);
    if (index >= 0) {
      if (event.shiftKey && index === 0) target = list[list.length - 1];
      else if (!event.shiftKey && index === list.length - 1) target = list[0];
    } else {
      // Focus on something Tab would not stop at: step from where it is.
      const after = list.find(
        (el) => active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_FOLLOWING,
      );
      const before = [...list]
        .reverse()
        .find((el) => active.compareDocumentPosition(el) & Node.DOCUMENT_POSITION_PRECEDING);
      target = event.shiftKey ? (before ?? list[list.length - 1]) : (after ?? list[0]);
    }
  }
  if (!target) {
    // The browser moves on by itself, unless that would enter a frame from behind its guard.
    if (active instanceof HTMLIFrameElement) focusFrame(event, active);
    return;
  }
  if (target instanceof HTMLIFrameElement && focusFrame(event, target)) return;
  event.preventDefault();
  target.focus();
}

// Capturing on the window, registered before any layer's own listener, so the
// topmost layer decides about Escape and Tab before anything else hears them.
function onKeyDown(event: KeyboardEvent): void {
  if (event.key === "Escape" && !event.isComposing) {
    const layer = topLayer();
    const options = layer?.options();
    const el = layer?.el();
    if (!layer || !options?.onEscape || !el) return;
    if (options.escapeInsideOnly && !el.contains(document.activeElement)) return;
    event.preventDefault();
    event.stopPropagation();
    options.onEscape();
  } else if (isTabKey(event) && !event.altKey && !event.ctrlKey && !event.metaKey) {
    const trapping = [...stack].reverse().find((layer) => layer.options().trap !== false);
    const el = trapping?.el();
    if (el) trapTab(event, el);
  }
}

if (typeof window !== "undefined") {
  window.addEventListener("keydown", onKeyDown, true);
  document.addEventListener("focusin", onGuardFocus, true);
}

/** Marks what stays reachable while a modal layer is open: the live region. */
export const outsideLayersAttribute = "data-outside-layers";

let inertMarked: HTMLElement[] = [];

/**
 * Makes the page behind the topmost modal layer inert: every element beside
 * the path from the body down to it (and to the layers above it, and to the
 * live region) is taken out of the focus order and the accessibility tree.
 * Run again whenever the stack changes.
 */
function markInert(): void {
  for (const el of inertMarked) el.removeAttribute("inert");
  inertMarked = [];
  let at = -1;
  for (let i = stack.length - 1; i >= 0; i--) {
    if (stack[i].options().modal) {
      at = i;
      break;
    }
  }
  if (at < 0) return;
  const kept = stack
    .slice(at)
    .map((layer) => layer.el())
    .filter((el): el is HTMLElement => el !== null && el.isConnected);
  if (kept.length === 0) return;
  kept.push(...document.querySelectorAll<HTMLElement>(`[${outsideLayersAttribute}]`));
  const onPath = new Set<Element>();
  for (const el of kept) {
    for (let node: Element | null = el; node && node !== document.body; node = node.parentElement)
      onPath.add(node);
  }
  for (const node of onPath) {
    const parent = node.parentElement;
    if (!parent) continue;
    for (const sibling of parent.children) {
      if (onPath.has(sibling) || !(sibling instanceof HTMLElement) || sibling.hasAttribute("inert"))
        continue;
      if (sibling.tagName === "SCRIPT" || sibling.tagName === "STYLE") continue;
      sibling.setAttribute("inert", "");
      inertMarked.push(sibling);
    }
  }
}

/**
 * Keeps the focus from falling to the body when the focused control inside
 * `root` is removed or disabled: it moves to the next control, or to `root`
 * itself. `owns` tells which focused nodes count as inside.
 */
function keepFocusIn(
  root: HTMLElement,
  mode: () => "next" | "layer",
  owns: (node: Node) => boolean,
): () => void {
  let place: Place | null = null;
  const remember = () => {
    const active = document.activeElement;
    if (active instanceof HTMLElement && active !== root && owns(active))
      place = placeOf(root, active);
  };
  const onFocusIn = (event: FocusEvent) => {
    if (event.target instanceof Node && owns(event.target)) remember();
    else place = null;
  };
  const observer = new MutationObserver(() => {
    if (!focusLost()) {
      if (owns(document.activeElement as Node)) remember();
      return;
    }
    const lost = place;
    place = null;
    if (!lost) return;
    if (mode() === "next" && focusNear(lost, (el) => root.contains(el) && owns(el))) return;
    if (root.isConnected) root.focus();
  });
  document.addEventListener("focusin", onFocusIn);
  observer.observe(root, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ["disabled", "open", "hidden"],
  });
  remember();
  return () => {
    document.removeEventListener("focusin", onFocusIn);
    observer.disconnect();
  };
}

function firstField(root: HTMLElement): HTMLElement | null {
  return tabbablesIn(root).find((el) => el.matches("input, select, textarea")) ?? null;
}

/**
 * Makes the element behind `ref` a layer: focus moves in when it opens, Tab
 * stays inside (unless `trap` is false), Escape reaches only the topmost
 * layer, a focused control that goes away hands focus on, and when the layer
 * closes, however it closes, focus goes back to the control that opened it
 * (or, when that is gone, to the control that took its place).
 */
export function useLayer(ref: RefObject<HTMLElement | null>, options: LayerOptions = {}): void {
  const latest = useRef(options);
  useLayoutEffect(() => {
    latest.current = options;
  });
  // The opener is read while rendering: children's autofocus runs before any effect.
  const [opener] = useState(() => {
    const active = document.activeElement;
    return active instanceof HTMLElement && active !== document.body ? active : null;
  });

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    const openerPlace = opener ? placeOf(document, opener) : null;
    const layer: Layer = { el: () => ref.current, options: () => latest.current };
    stack.push(layer);
    markInert();
    if (latest.current.takeFocus !== false && !el.contains(document.activeElement)) {
      const first = latest.current.initialFocus?.() ?? firstField(el) ?? el;
      first.focus();
    }
    // Content mounted beside the layer later on (a notice) is kept out too.
    const parent = el.parentElement;
    const watcher = new MutationObserver(markInert);
    if (latest.current.modal && parent) watcher.observe(parent, { childList: true });
    const stopKeeping = keepFocusIn(
      el,
      () => latest.current.keep ?? "next",
      (node) => el.contains(node) && !inLayerAbove(layer, node),
    );
    return () => {
      stopKeeping();
      watcher.disconnect();
      const at = stack.indexOf(layer);
      if (at >= 0) stack.splice(at, 1);
      markInert();
      // Focus already went somewhere on purpose (a layer closed under another one).
      if (!focusLost() && !el.contains(document.activeElement)) return;
      const back = latest.current.returnFocus?.() ?? opener;
      if (back && canFocus(back)) {
        back.focus();
        if (document.activeElement === back) return;
      }
      if (openerPlace) focusNear(openerPlace, (near) => !inAnyLayer(near));
    };
    // Mounted once: options are read through `latest`.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
}

function inLayerAbove(layer: Layer, node: Node): boolean {
  const at = stack.indexOf(layer);
  return stack.slice(at + 1).some((above) => above.el()?.contains(node));
}

/**
 * The page under the layers: focus that the page loses (a ticked row leaving
 * its list, a card changing) goes to the next control instead of the body.
 */
export function usePageFocusKeeper(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    return keepFocusIn(
      el,
      () => "next",
      (node) => el.contains(node) && !inAnyLayer(node),
    );
  }, [ref]);
}

/** Test hook: how many layers are open. */
export function openLayerCount(): number {
  return stack.length;
}
