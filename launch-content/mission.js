// The mission, read from the address: what the planner asked for, and the
// timetable of the flight drawn from it.
import { clamp, seeded } from "./numbers.js";

const query = new URLSearchParams(location.search);

export const embedded = query.get("embed") === "1" && window.parent !== window;
export const minutes = positive(Number(query.get("min")), 25);
export const totalSec = minutes * 60;
export const title = (query.get("title") || "").trim() || "专注任务";
export const subject = (query.get("subject") || "").trim();
export const tint = /^[0-9a-fA-F]{6}$/.test(query.get("color") || "")
  ? "#" + query.get("color")
  : "#7D7BFF";
export const seed = query.get("seed") || title;
export const topPx = Math.max(0, Math.min(400, Number(query.get("top")) || 0));

function positive(n, fallback) {
  return Number.isFinite(n) && n > 0 ? n : fallback;
}

const rand = seeded(seed);
export const missionCode = "TV-" + String(100 + Math.floor(rand() * 900));
const satNames = ["晨曦", "青禾", "萤火", "远帆", "星槎", "白鹭", "听潮", "拾光"];
const satFamily = satNames[Math.floor(rand() * satNames.length)];
export const satCount = Math.max(1, Math.min(8, Math.round(minutes / 8)));
export const sats = [];
for (let si = 0; si < satCount; si++) sats.push(satFamily + "-" + (si + 1));

// Mission events, in seconds of focus. Short sessions squeeze them.
export const ascentSec = clamp(totalSec * 0.1, 3, 45);
export const separationSec = ascentSec * 0.55;
export const boosterHomeSec = separationSec + clamp(totalSec * 0.04, 1, 60);
export const orbitSec = ascentSec;
export const orbitCount = Math.max(1, Math.round(minutes / 6));
export const orbitPeriod = Math.max(1, (totalSec - orbitSec) / orbitCount);
export const deployAt = sats.map(function (_, i) {
  return totalSec * (0.2 + (0.65 * (i + 0.5)) / satCount);
});

export function deployedBy(sec) {
  return deployAt.filter(function (at) {
    return sec >= at;
  }).length;
}

export function orbitsBy(sec) {
  return sec <= orbitSec ? 0 : Math.floor((sec - orbitSec) / orbitPeriod + 1e-9);
}
