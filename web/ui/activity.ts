// Root classes that follow the window: "is-inactive" while the window is inactive or the page
// hidden (endless animations hold still then), from the page's own focus and visibility events;
// and "is-software-paint" inside a host that paints without GPU compositing (endless animations
// step at a low frame rate there, since every frame is a repaint).

/** What the host puts on the page's window before the page's scripts run. */
export interface HostWindowState {
  softwarePaint: boolean;
}

export const inactiveClass = "is-inactive";
export const softwarePaintClass = "is-software-paint";

/** Keeps the root classes in line from now on; returns a function that stops it. */
export function watchWindowActivity(win: Window = window): () => void {
  const doc = win.document;
  const root = doc.documentElement;
  let focused = doc.hasFocus();
  let recheck: ReturnType<typeof setTimeout> | undefined;

  const update = () => {
    root.classList.toggle(inactiveClass, !focused || doc.visibilityState === "hidden");
  };
  const onFocus = () => {
    focused = true;
    update();
  };
  // Focus moving into one of the page's frames blurs the window but keeps the document focused;
  // the document knows which once the move is over.
  const onBlur = () => {
    clearTimeout(recheck);
    recheck = setTimeout(() => {
      focused = doc.hasFocus();
      update();
    });
  };

  const host = (win as { __TAVREL_WINDOW__?: HostWindowState }).__TAVREL_WINDOW__;
  root.classList.toggle(softwarePaintClass, host?.softwarePaint === true);
  update();
  win.addEventListener("focus", onFocus);
  win.addEventListener("blur", onBlur);
  doc.addEventListener("visibilitychange", update);
  return () => {
    clearTimeout(recheck);
    win.removeEventListener("focus", onFocus);
    win.removeEventListener("blur", onBlur);
    doc.removeEventListener("visibilitychange", update);
  };
}
