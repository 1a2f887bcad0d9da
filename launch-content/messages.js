// Tagged messages to the planner that embeds the page; opened on its own, the
// page sends none. Script errors are reported, so the planner can say so.
import { embedded } from "./mission.js";

export const TAG = 1;

export function post(type, members) {
  if (!embedded) return;
  const message = { tv: TAG, type: type };
  for (const k in members) message[k] = members[k];
  window.parent.postMessage(message, "*");
}

window.addEventListener("error", function (e) {
  post("error", { msg: String((e && e.message) || "script error") });
});
window.addEventListener("unhandledrejection", function (e) {
  post("error", { msg: String((e && e.reason) || "unhandled rejection") });
});
