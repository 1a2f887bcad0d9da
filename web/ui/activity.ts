// Root classes that follow the window: "is-inactive" while the window is inactive or the page
// hidden (endless animations hold still then), and "is-software-paint" inside a host that paints
// without GPU compositing (endless animations step at a low frame rate there, since every frame
// is a repaint). Inside the host the host reports whether its window is active, as the web view
// does not tell the page; elsewhere the page's own focus events do.

/** What the host puts on the page's window and updates before each "tavrel-window" event. */
export interface HostWindowState {
  active: boolean | null;
  softwarePaint: boolean;
}

export const hostWindowEvent = "tavrel-window";
export const inactiveClass = "is-inactive";
export const softwarePaintClass = "is-software-paint";

function hostState(win: Window): HostWindowState | undefined {
  return (win as { __TAVREL_WINDOW__?: HostWindowState }).__TAVREL_WINDOW__;
}

/** Keeps the root classes in line from now on; returns a function that stops it. */
export function watchWindowActivity(win: Window = window): () => void {
  const doc = win.document;
  const root = doc.documentElement;
  let focused = doc.hasFocus();
  let recheck: ReturnType<typeof setTimeout> | undefined;

  const update = () => {
    const reported = hostState(win)?.active;
    const active = (reported ?? focused) && doc.visibilityState !== "hidden";
    root.classList.toggle(inactiveClass, !active);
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

  root.classList.toggle(softwarePaintClass, hostState(win)?.softwarePaint === true);
  update();
  win.addEventListener("focus", onFocus);
  win.addEventListener("blur", onBlur);
  win.addEventListener(hostWindowEvent, update);
  doc.addEventListener("visibilitychange", update);
  return () => {
    clearTimeout(recheck);
    win.removeEventListener("focus", onFocus);
    win.removeEventListener("blur", onBlur);
    win.removeEventListener(hostWindowEvent, update);
    doc.removeEventListener("visibilitychange", update);
  };
}
