// The frame loop: about 30 frames a second while something moves; under
// reduced motion, or while hidden or paused, one frame a second is enough.
import { paused, reduced, run, onWake } from "./run.js";
import { draw } from "./scene.js";
import { updateHud } from "./stages.js";

let raf = 0;
let lastFrame = 0;

function frame(now) {
  raf = 0;
  if (now - lastFrame >= 32) {
    lastFrame = now;
    const t = Date.now();
    draw(t);
    updateHud(t);
  }
  schedule();
}

function schedule() {
  if (raf || !run.visible) return;
  const moving =
    !reduced.matches &&
    !paused() &&
    (run.finishedAt === null || Date.now() - run.finishedAt < 1500);
  if (moving) raf = window.requestAnimationFrame(frame);
}

function wake() {
  const t = Date.now();
  draw(t);
  updateHud(t);
  schedule();
}

/** Starts the slow tick and makes every wake() repaint now. */
export function startLoop() {
  onWake(wake);
  window.setInterval(function () {
    if (!raf && run.visible) wake();
  }, 1000);
  if (reduced.addEventListener) reduced.addEventListener("change", wake);
}
