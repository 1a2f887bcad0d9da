// Tavrel's built-in launch page: a checklist, a short countdown, lift-off,
// and a quiet orbit for the length of the focus session. Embedded, it speaks
// tagged messages with the planner; opened on its own, it keeps its own clock.
// This module wires the page's inputs and starts it; the others hold its parts.
import { TAG, post } from "./messages.js";
import { embedded } from "./mission.js";
import { run, toggleLocalPause, wake } from "./run.js";
import { $, fillPage, finish, joinFlight, show, startCountdown } from "./stages.js";
import { resize } from "./scene.js";
import { startLoop } from "./loop.js";

fillPage();

Array.prototype.forEach.call(document.querySelectorAll(".check"), function (button) {
  button.addEventListener("click", function () {
    button.setAttribute(
      "aria-pressed",
      button.getAttribute("aria-pressed") === "true" ? "false" : "true",
    );
    if (!document.querySelector('.check[aria-pressed="false"]')) $("checks-hint").textContent = "";
  });
});
$("go").addEventListener("click", startCountdown);

// Embedded, the engine may not match :focus-visible inside the frame although
// one of its controls holds the focus, so the ring follows the focus itself:
// on a control reached by the keyboard (Tab from the planner counts), not on
// one pressed with the pointer.
let keyed = true;
window.addEventListener(
  "keydown",
  function () {
    keyed = true;
  },
  true,
);
window.addEventListener(
  "pointerdown",
  function () {
    keyed = false;
  },
  true,
);
// While a control holds the keyboard focus the whole page is ringed too, so
// the frame shows that it has the focus.
// In flight the page shows no control: its status strip takes the focus then.
const ringed = function (el) {
  return el instanceof HTMLButtonElement || (el instanceof HTMLElement && el.id === "flight");
};
document.addEventListener("focusin", function (event) {
  if (!ringed(event.target)) return;
  event.target.classList.toggle("is-keyed", keyed);
  document.documentElement.classList.toggle("is-keyed", keyed);
});
document.addEventListener("focusout", function (event) {
  if (!ringed(event.target)) return;
  event.target.classList.remove("is-keyed");
  document.documentElement.classList.remove("is-keyed");
});
// Coming back from the planner counts as the keyboard unless a press inside
// brings the focus (its pointerdown comes first).
window.addEventListener("blur", function () {
  keyed = true;
});

// ---- Messages from the planner ---------------------------------------------

window.addEventListener("message", function (event) {
  if (!embedded || event.source !== window.parent) return;
  const data = event.data;
  if (!data || typeof data !== "object" || data.tv !== TAG) return;
  if (data.type === "clock") {
    if (!Number.isFinite(data.startedAt) || !Number.isFinite(data.pausedTotal)) return;
    run.clock = {
      startedAt: data.startedAt,
      pausedTotal: data.pausedTotal,
      pausedAt: Number.isFinite(data.pausedAt) ? data.pausedAt : null,
      rate: Number.isFinite(data.rate) && data.rate > 0 ? data.rate : 1,
    };
    joinFlight();
    wake();
  } else if (data.type === "finish") {
    finish(data.early === true);
  } else if (data.type === "visibility") {
    run.visible = data.visible !== false;
    wake();
  }
});

document.addEventListener("visibilitychange", function () {
  run.visible = !document.hidden;
  wake();
});

window.addEventListener("keydown", function (event) {
  if (event.code === "Space") {
    if (run.stage === "flight") event.preventDefault();
    if (embedded) post("key", { code: "Space" });
    else if (run.stage === "flight") toggleLocalPause();
  } else if (event.key === "Escape") {
    post("key", { code: "Escape" });
  } else if (
    event.key === "Enter" &&
    run.stage === "pre" &&
    !(event.target instanceof HTMLButtonElement)
  ) {
    // Enter on the page itself acts as 开始倒计时, which waits for every check.
    event.preventDefault();
    startCountdown();
  }
});

window.addEventListener("resize", function () {
  resize();
  wake();
});

startLoop();
resize();
wake();
show("pre");
post("ready", {});
if (embedded) $("go").focus({ preventScroll: true });
