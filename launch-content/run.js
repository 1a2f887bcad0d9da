// The run's state: the stage shown, the focus clock (the planner's, or our
// own when opened alone), and how it ended. Whoever changes it calls wake(),
// and the frame loop repaints.
import { clamp } from "./numbers.js";

export const COUNTDOWN_S = 5;

export const run = {
  stage: "pre", // pre, count, flight, end
  clock: null, // {startedAt, pausedTotal, pausedAt, rate}
  countFrom: 0,
  finishedAt: null,
  finalElapsed: 0,
  early: false,
  visible: !document.hidden,
};

export const reduced = window.matchMedia("(prefers-reduced-motion: reduce)");

export function elapsed(at) {
  if (run.finishedAt !== null) return run.finalElapsed;
  const clock = run.clock;
  if (!clock) return 0;
  const end = clock.pausedAt !== null ? clock.pausedAt : at;
  return clamp(((end - clock.startedAt - clock.pausedTotal) / 1000) * clock.rate, 0, Infinity);
}

export function paused() {
  return !!run.clock && run.clock.pausedAt !== null && run.finishedAt === null;
}

let repaint = function () {};

/** Sets what wake() runs: the frame loop's repaint. */
export function onWake(fn) {
  repaint = fn;
}

export function wake() {
  repaint();
}

export function toggleLocalPause() {
  const clock = run.clock;
  if (!clock || run.finishedAt !== null) return;
  const now = Date.now();
  if (clock.pausedAt !== null) {
    clock.pausedTotal += now - clock.pausedAt;
    clock.pausedAt = null;
  } else {
    clock.pausedAt = now;
  }
  wake();
}
