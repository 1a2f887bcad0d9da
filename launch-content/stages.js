// The page's stages and their text: the checklist, the countdown, the flight
// with its status strip, and the end (shown here only when opened alone; the
// embedding planner shows its own keepsake).
import {
  boosterHomeSec,
  deployAt,
  deployedBy,
  embedded,
  minutes,
  missionCode,
  orbitCount,
  orbitSec,
  orbitsBy,
  satCount,
  sats,
  separationSec,
  subject,
  title,
  tint,
  topPx,
  totalSec,
} from "./mission.js";
import { post } from "./messages.js";
import { drawPatch } from "./patch.js";
import { COUNTDOWN_S, elapsed, paused, run, wake } from "./run.js";

export const $ = function (id) {
  return document.getElementById(id);
};

let markEls = [];

/** Writes the mission into the page and puts the deployment marks on the strip. */
export function fillPage() {
  document.documentElement.style.setProperty("--tint", tint);
  document.documentElement.style.setProperty("--top", topPx + "px");
  $("mission-code").textContent = "任务 " + missionCode;
  $("mission-title").textContent = title;
  $("mission-meta").textContent =
    (subject ? subject + " · " : "") + fmtNumber(minutes) + " 分钟 · 载荷 " + satCount + " 颗卫星";
  document.title = "发射场 · " + title;

  const marks = $("track-marks");
  markEls = deployAt.map(function (at) {
    const el = document.createElement("span");
    el.style.left = ((at / totalSec) * 100).toFixed(2) + "%";
    marks.appendChild(el);
    return el;
  });
}

function fmtNumber(n) {
  return String(Math.round(n * 10) / 10);
}

function fmtMet(sec) {
  const s = Math.floor(sec);
  const m = Math.floor(s / 60);
  return "T+ " + String(m).padStart(2, "0") + ":" + String(s % 60).padStart(2, "0");
}

export function show(name) {
  run.stage = name;
  ["pre", "count", "flight", "end"].forEach(function (id) {
    $(id).hidden = id !== name;
  });
}

// ---- Countdown and lift-off ---------------------------------------------------

let countTimer = 0;
/**
 * Starts the countdown once every check is ticked; until then it leads to the
 * first open check and says why, whether the button or Enter asked.
 */
export function startCountdown() {
  if (run.stage !== "pre") return;
  const open = document.querySelector('.check[aria-pressed="false"]');
  if (open) {
    $("checks-hint").textContent = "先完成上面的检查";
    open.focus();
    return;
  }
  show("count");
  run.countFrom = Date.now();
  tickCountdown();
  countTimer = window.setInterval(tickCountdown, 100);
}

let lastShown = "";
function tickCountdown() {
  const left = COUNTDOWN_S - (Date.now() - run.countFrom) / 1000;
  if (left <= 0) {
    window.clearInterval(countTimer);
    liftoff();
    return;
  }
  const text = String(Math.ceil(left));
  if (text !== lastShown) {
    lastShown = text;
    const num = $("count-num");
    num.textContent = text;
    num.classList.remove("is-tick");
    void num.offsetWidth;
    num.classList.add("is-tick");
  }
}

function liftoff() {
  // Until the planner's clock arrives, the run starts now.
  run.clock = { startedAt: Date.now(), pausedTotal: 0, pausedAt: null, rate: 1 };
  show("flight");
  post("liftoff", {});
  wake();
}

/** The planner's clock arrived before our countdown ended: the flight is on. */
export function joinFlight() {
  if (run.stage === "pre" || run.stage === "count") {
    window.clearInterval(countTimer);
    show("flight");
  }
}

// ---- The end ------------------------------------------------------------------

export function finish(isEarly) {
  if (run.finishedAt !== null || run.stage === "pre" || run.stage === "count") return;
  const now = Date.now();
  run.finalElapsed = Math.min(totalSec, elapsed(now));
  run.finishedAt = now;
  run.early = isEarly;
  const report = buildReport();
  post("finished", { summary: report });
  if (!embedded) showEnd(report);
  updateHud(now);
  wake();
}

function buildReport() {
  const sec = run.finalElapsed;
  const early = run.early;
  const recovered = !early ? "both" : sec >= boosterHomeSec ? "booster" : "none";
  return {
    code: missionCode,
    minutes: Math.round(sec / 60),
    early: early,
    recovered: recovered,
    sats: sats.slice(),
    deployed: early ? deployedBy(sec) : satCount,
    orbits: early ? orbitsBy(sec) : orbitCount,
    payload: title.slice(0, 60),
    patch: drawPatch(),
  };
}

function showEnd(report) {
  show("end");
  $("end-patch").src = report.patch;
  $("end-code").textContent = "TAVREL · " + report.code;
  $("end-title").textContent = run.early ? "任务提前结束" : "载荷已部署";
  $("end-meta").textContent =
    "卫星 " + report.deployed + " / " + report.sats.length + " 颗 · 绕地 " + report.orbits + " 圈";
}

// ---- Status strip -------------------------------------------------------------

function phaseText(sec) {
  if (run.finishedAt !== null)
    return run.early
      ? ["提前返航", "上面级离轨，返回着陆场"]
      : ["任务完成", "全部载荷已部署，两级均已回收"];
  if (sec < separationSec) return ["点火升空", "一级发动机全推力"];
  if (sec < orbitSec) return ["一级分离", sec < boosterHomeSec ? "助推器返场中" : "助推器已着陆"];
  const deployed = deployedBy(sec);
  for (let i = 0; i < deployAt.length; i++) {
    if (sec >= deployAt[i] && sec < deployAt[i] + Math.min(60, totalSec * 0.03))
      return ["部署卫星", sats[i] + " 已释放 · " + (i + 1) + " / " + satCount];
  }
  const lap = orbitsBy(sec) + 1;
  return [
    "绕地飞行 · 第 " + Math.min(lap, orbitCount) + " 圈",
    "已部署 " + deployed + " / " + satCount + " 颗 · " + title,
  ];
}

let lastHud = "";
export function updateHud(now) {
  if (run.stage !== "flight") return;
  const sec = elapsed(now);
  const text = phaseText(sec);
  const key = text[0] + text[1] + Math.floor(sec) + paused();
  if (key === lastHud) return;
  lastHud = key;
  $("phase").textContent = text[0];
  $("detail").textContent = text[1];
  $("met").textContent = fmtMet(sec);
  $("paused").hidden = !paused();
  $("track-fill").style.width = ((Math.min(sec, totalSec) / totalSec) * 100).toFixed(2) + "%";
  markEls.forEach(function (el, i) {
    el.classList.toggle("is-done", sec >= deployAt[i]);
  });
  // Opened alone, the page ends its own run.
  if (!embedded && run.finishedAt === null && sec >= totalSec) finish(false);
}
