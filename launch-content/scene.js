// The scene behind the page: dusk over the pad, the climb, and the orbit
// over the night side, drawn on one canvas from the run's elapsed time.
import { ascentSec, deployAt, orbitPeriod, orbitSec, seed, separationSec } from "./mission.js";
import { clamp, mix, rgb, seeded, smooth } from "./numbers.js";
import { drawBooster, drawSatellite, drawUpperStage } from "./rocket.js";
import { COUNTDOWN_S, elapsed, paused, reduced, run } from "./run.js";

const canvas = document.getElementById("sky");
const ctx = canvas.getContext("2d");
let W = 0;
let H = 0;
let dpr = 1;
const sceneRand = seeded(seed + ":sky");
const stars = [];
for (let n = 0; n < 220; n++) {
  stars.push({
    x: sceneRand(),
    y: sceneRand(),
    r: 0.4 + sceneRand() * 1.1,
    a: 0.25 + sceneRand() * 0.6,
    p: sceneRand() * 6.28,
  });
}
const hills = [];
for (let hI = 0; hI <= 12; hI++) hills.push(0.35 + sceneRand() * 0.65);
const lights = [];
for (let lI = 0; lI < 90; lI++)
  lights.push({ x: sceneRand(), d: sceneRand(), a: 0.3 + sceneRand() * 0.7 });

/** Fits the canvas to the window; the caller repaints. */
export function resize() {
  dpr = Math.min(2, window.devicePixelRatio || 1);
  W = window.innerWidth;
  H = window.innerHeight;
  canvas.width = Math.round(W * dpr);
  canvas.height = Math.round(H * dpr);
  ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
}

export function draw(now) {
  const animate = !reduced.matches && run.visible && !paused() && run.finishedAt === null;
  const wall = animate ? now / 1000 : 0;
  const sec = run.stage === "flight" || run.stage === "end" ? elapsed(now) : 0;
  const counting =
    run.stage === "count" ? clamp((Date.now() - run.countFrom) / 1000 / COUNTDOWN_S, 0, 1) : 0;
  const rise = run.stage === "flight" || run.stage === "end" ? smooth(0, ascentSec, sec) : 0;
  const space = smooth(0.15, 0.85, rise);

  // Sky: dusk over the pad, turning to black space on the way up.
  const sky = ctx.createLinearGradient(0, 0, 0, H);
  sky.addColorStop(0, rgb([6, 11, 26], [2, 3, 8], space));
  sky.addColorStop(0.55, rgb([12, 28, 62], [3, 5, 12], space));
  sky.addColorStop(0.82, rgb([43, 74, 122], [4, 7, 16], space));
  sky.addColorStop(1, rgb([201, 138, 82], [6, 10, 22], space));
  ctx.fillStyle = sky;
  ctx.fillRect(0, 0, W, H);

  // Stars: faint at dusk, clear in orbit, drifting with the orbit.
  const drift = sec > orbitSec ? ((sec - orbitSec) / orbitPeriod) * 0.35 : 0;
  for (let i = 0; i < stars.length; i++) {
    const st = stars[i];
    const x = (((st.x - drift) % 1) + 1) % 1;
    const fade = mix(0.35 * (1 - st.y), 1, space);
    const tw = animate ? 0.75 + 0.25 * Math.sin(wall * 1.3 + st.p) : 1;
    ctx.globalAlpha = st.a * fade * tw;
    ctx.fillStyle = "#fff";
    ctx.beginPath();
    ctx.arc(x * W, st.y * H * 0.9, st.r, 0, 6.283);
    ctx.fill();
  }
  ctx.globalAlpha = 1;

  const groundY = H * 0.84 + rise * H * 1.4;
  const padX = W >= 760 ? W * 0.62 : W * 0.5;
  const size = clamp(H * 0.36, 150, 300);

  if (groundY < H + size) drawGround(groundY, padX, size, wall, counting, sec);
  drawEarth(sec, rise, wall);

  // The rocket climbs from the pad to a resting place above the strip, pitching over.
  const restY = H * 0.52;
  const padTop = groundY - size * 0.08;
  const y = rise > 0 ? mix(padTop, restY + size * 0.5, smooth(0, 0.35, rise)) : padTop;
  const x = mix(padX, W * 0.5, smooth(0.3, 1, rise));
  const tilt = smooth(0.25, 1, rise) * 1.25;
  const inOrbit = sec >= orbitSec;
  const bob = animate && inOrbit ? Math.sin(wall * 0.6) * 3 : 0;
  const burning =
    (run.stage === "count" && counting > 0.7) ||
    (run.stage === "flight" && run.finishedAt === null && sec < ascentSec);
  const thrust =
    run.stage === "count"
      ? smooth(0.7, 1, counting) * 0.5
      : 1 - smooth(ascentSec * 0.85, ascentSec, sec) * 0.8;

  // Exhaust trail during the climb.
  if (run.stage === "flight" && sec < ascentSec * 1.3 && rise > 0) {
    const trail = ctx.createLinearGradient(x, y, x, Math.min(H, groundY));
    trail.addColorStop(0, "rgba(255,214,160,0.55)");
    trail.addColorStop(1, "rgba(255,214,160,0)");
    ctx.strokeStyle = trail;
    ctx.lineWidth = size * 0.07 * (1 - smooth(ascentSec, ascentSec * 1.3, sec));
    ctx.beginPath();
    ctx.moveTo(x, y);
    ctx.lineTo(padX, Math.min(H + 40, groundY));
    ctx.stroke();
  }

  // The booster falls away after separation.
  if (sec >= separationSec && sec < separationSec + 6) {
    const f = (sec - separationSec) / 6;
    ctx.save();
    ctx.globalAlpha = 1 - f;
    ctx.translate(x - f * 60, y + f * size * 1.4);
    ctx.rotate(tilt + f * 0.8);
    drawBooster(ctx, size, false, 0, 0);
    ctx.restore();
  }

  ctx.save();
  ctx.translate(x, y + bob);
  ctx.rotate(tilt);
  const separated = sec >= separationSec;
  if (!separated) drawBooster(ctx, size, burning, thrust, wall);
  drawUpperStage(ctx, size, separated, separated && burning, thrust, wall);
  ctx.restore();

  // Satellites, drifting off behind the stage once released.
  for (let s = 0; s < deployAt.length; s++) {
    if (sec < deployAt[s]) continue;
    const age = sec - deployAt[s];
    const away = 1 - Math.exp(-age / 40);
    const sx = x - (40 + s * 18) * away * 3 - age * 0.05;
    const sy = y - size * 0.1 + (s % 2 ? -1 : 1) * (20 + s * 9) * away;
    drawSatellite(ctx, sx, sy + bob * 0.5, wall + s);
  }

  // Vignette keeps the edges calm under the planner's bar and the strip.
  const vig = ctx.createRadialGradient(
    W / 2,
    H / 2,
    Math.min(W, H) * 0.3,
    W / 2,
    H / 2,
    Math.max(W, H) * 0.75,
  );
  vig.addColorStop(0, "rgba(0,0,0,0)");
  vig.addColorStop(1, "rgba(0,0,0,0.45)");
  ctx.fillStyle = vig;
  ctx.fillRect(0, 0, W, H);
}

function drawGround(groundY, padX, size, wall, counting, sec) {
  // Distant hills, then the ground.
  ctx.fillStyle = "#070b16";
  ctx.beginPath();
  ctx.moveTo(0, groundY);
  for (let i = 0; i < hills.length; i++) {
    ctx.lineTo((i / (hills.length - 1)) * W, groundY - hills[i] * H * 0.05);
  }
  ctx.lineTo(W, groundY);
  ctx.closePath();
  ctx.fill();
  const glow = ctx.createLinearGradient(0, groundY - 30, 0, groundY);
  glow.addColorStop(0, "rgba(201,138,82,0)");
  glow.addColorStop(1, "rgba(201,138,82,0.18)");
  ctx.fillStyle = glow;
  ctx.fillRect(0, groundY - 30, W, 30);
  ctx.fillStyle = "#04060c";
  ctx.fillRect(0, groundY, W, H - groundY + size);

  // Pad and tower.
  const padTop = groundY - size * 0.08;
  ctx.fillStyle = "#10151f";
  ctx.fillRect(padX - size * 0.32, padTop, size * 0.64, size * 0.08);
  ctx.fillStyle = "#1b2230";
  ctx.fillRect(padX - size * 0.32, padTop, size * 0.64, 2);
  const tx = padX - size * 0.26;
  const th = size * 1.18;
  ctx.strokeStyle = "#1f2838";
  ctx.lineWidth = 2;
  ctx.strokeRect(tx - size * 0.05, padTop - th, size * 0.1, th);
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let yy = 0; yy < th; yy += size * 0.1) {
    ctx.moveTo(tx - size * 0.05, padTop - yy);
    ctx.lineTo(tx + size * 0.05, padTop - yy - size * 0.1);
    ctx.moveTo(tx + size * 0.05, padTop - yy);
    ctx.lineTo(tx - size * 0.05, padTop - yy - size * 0.1);
  }
  ctx.stroke();
  // The service arm swings back at the countdown.
  const armOpen = run.stage === "pre" ? 0 : 1;
  ctx.strokeStyle = "#2a3447";
  ctx.lineWidth = 3;
  ctx.beginPath();
  ctx.moveTo(tx + size * 0.05, padTop - th * 0.78);
  ctx.lineTo(
    tx + size * 0.05 + size * mix(0.16, 0.07, armOpen),
    padTop - th * mix(0.78, 0.86, armOpen),
  );
  ctx.stroke();
  // Beacon at the top.
  const beacon = wall ? 0.4 + 0.6 * Math.max(0, Math.sin(wall * 2.2)) : 0.8;
  ctx.fillStyle = "rgba(255,90,80," + beacon + ")";
  ctx.beginPath();
  ctx.arc(tx, padTop - th - 4, 2.5, 0, 6.283);
  ctx.fill();

  // Vapour at the base as the countdown ends.
  if (counting > 0.4 || (run.stage === "flight" && sec < ascentSec)) {
    const v = run.stage === "count" ? smooth(0.4, 1, counting) : 1 - smooth(0, ascentSec, sec);
    for (let p = 0; p < 9; p++) {
      const spread = (p - 4) / 4;
      const r =
        size * (0.12 + 0.05 * Math.abs(spread)) * (1 + v * 0.6) +
        (wall ? Math.sin(wall * 1.7 + p) * 3 : 0);
      const px = padX + spread * size * 0.45 * (0.6 + v);
      const py = padTop - r * 0.3;
      const puff = ctx.createRadialGradient(px, py, 0, px, py, r);
      puff.addColorStop(0, "rgba(226,232,242," + 0.22 * v + ")");
      puff.addColorStop(1, "rgba(226,232,242,0)");
      ctx.fillStyle = puff;
      ctx.beginPath();
      ctx.arc(px, py, r, 0, 6.283);
      ctx.fill();
    }
  }
}

function drawEarth(sec, rise, wall) {
  const show = smooth(0.55, 1, rise);
  if (show <= 0) return;
  const R = Math.max(W, H) * 1.6;
  const cx = W * 0.5;
  const cy = H + R - H * 0.2 * show;
  const body = ctx.createRadialGradient(cx, cy - R * 0.9, R * 0.1, cx, cy, R);
  body.addColorStop(0, "#2b5f9e");
  body.addColorStop(0.6, "#12325e");
  body.addColorStop(1, "#0a1a34");
  ctx.fillStyle = body;
  ctx.beginPath();
  ctx.arc(cx, cy, R, 0, 6.283);
  ctx.fill();
  // City lights on the night side, turning slowly with the orbit.
  const turn = sec > orbitSec ? ((sec - orbitSec) / orbitPeriod) * 0.6 : 0;
  for (let i = 0; i < lights.length; i++) {
    const L = lights[i];
    const ang = -Math.PI / 2 + (((L.x + turn) % 1) - 0.5) * 0.9;
    const depth = R * (0.985 - L.d * 0.05);
    const lx = cx + Math.cos(ang) * depth;
    const ly = cy + Math.sin(ang) * depth;
    if (ly > H || lx < -10 || lx > W + 10) continue;
    ctx.fillStyle = "rgba(255,206,140," + L.a * 0.5 * show + ")";
    ctx.fillRect(lx, ly, 1.6, 1.6);
  }
  // Atmosphere.
  ctx.save();
  ctx.strokeStyle = "rgba(124,207,255," + 0.55 * show + ")";
  ctx.lineWidth = 2;
  ctx.shadowColor = "rgba(124,207,255,0.9)";
  ctx.shadowBlur = 24;
  ctx.beginPath();
  ctx.arc(cx, cy, R + 1, Math.PI * 1.1, Math.PI * 1.9);
  ctx.stroke();
  ctx.restore();
  const haze = ctx.createRadialGradient(cx, cy, R, cx, cy, R + H * 0.12);
  haze.addColorStop(0, "rgba(124,207,255," + 0.22 * show + ")");
  haze.addColorStop(1, "rgba(124,207,255,0)");
  ctx.fillStyle = haze;
  ctx.beginPath();
  ctx.arc(cx, cy, R + H * 0.12, 0, 6.283);
  ctx.fill();
  void wall;
}
