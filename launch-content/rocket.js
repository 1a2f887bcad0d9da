// The rocket's two stages, its flame and the satellites it carries, drawn on
// the scene's canvas.
import { tint } from "./mission.js";

// The rocket is drawn pointing up with its base at the origin; size is its full height.
export function drawBooster(ctx, size, burning, thrust, wall) {
  const u = size / 200;
  const body = ctx.createLinearGradient(-18 * u, 0, 18 * u, 0);
  body.addColorStop(0, "#f4f6f9");
  body.addColorStop(0.6, "#dfe4ec");
  body.addColorStop(1, "#a9b3c1");
  if (burning) drawFlame(ctx, u, 18, thrust, wall);
  ctx.fillStyle = "#3a4250";
  ctx.beginPath();
  ctx.moveTo(-11 * u, 0);
  ctx.lineTo(11 * u, 0);
  ctx.lineTo(14 * u, 10 * u);
  ctx.lineTo(-14 * u, 10 * u);
  ctx.closePath();
  ctx.fill();
  ctx.fillStyle = body;
  ctx.fillRect(-18 * u, -90 * u, 36 * u, 90 * u);
  ctx.fillStyle = tint;
  ctx.fillRect(-18 * u, -70 * u, 36 * u, 7 * u);
  ctx.fillStyle = "#9aa7b8";
  ctx.beginPath();
  ctx.moveTo(-18 * u, -26 * u);
  ctx.lineTo(-34 * u, 4 * u);
  ctx.lineTo(-18 * u, 0);
  ctx.closePath();
  ctx.moveTo(18 * u, -26 * u);
  ctx.lineTo(34 * u, 4 * u);
  ctx.lineTo(18 * u, 0);
  ctx.closePath();
  ctx.fill();
}

export function drawUpperStage(ctx, size, alone, burning, thrust, wall) {
  const u = size / 200;
  const base = -90 * u;
  ctx.save();
  ctx.translate(0, base);
  if (alone) {
    if (burning) drawFlame(ctx, u * 0.7, 12, thrust, wall);
    ctx.fillStyle = "#3a4250";
    ctx.fillRect(-8 * u, 0, 16 * u, 7 * u);
  }
  const body = ctx.createLinearGradient(-16 * u, 0, 16 * u, 0);
  body.addColorStop(0, "#f4f6f9");
  body.addColorStop(0.6, "#e2e7ee");
  body.addColorStop(1, "#aeb8c6");
  ctx.fillStyle = body;
  ctx.fillRect(-16 * u, -46 * u, 32 * u, 46 * u);
  ctx.fillStyle = "#2a3140";
  ctx.fillRect(-16 * u, -4 * u, 32 * u, 4 * u);
  ctx.beginPath();
  ctx.moveTo(-16 * u, -46 * u);
  ctx.bezierCurveTo(-16 * u, -80 * u, -6 * u, -104 * u, 0, -110 * u);
  ctx.bezierCurveTo(6 * u, -104 * u, 16 * u, -80 * u, 16 * u, -46 * u);
  ctx.closePath();
  ctx.fillStyle = body;
  ctx.fill();
  ctx.fillStyle = tint;
  ctx.globalAlpha = 0.9;
  ctx.fillRect(-16 * u, -50 * u, 32 * u, 3 * u);
  ctx.globalAlpha = 1;
  ctx.restore();
}

function drawFlame(ctx, u, width, thrust, wall) {
  const flicker = wall ? 0.9 + 0.1 * Math.sin(wall * 31) + 0.06 * Math.sin(wall * 53) : 1;
  const len = (60 + 90 * thrust) * u * flicker;
  const g = ctx.createLinearGradient(0, 8 * u, 0, 8 * u + len);
  g.addColorStop(0, "rgba(255,250,235,0.95)");
  g.addColorStop(0.25, "rgba(255,177,92,0.9)");
  g.addColorStop(1, "rgba(255,120,60,0)");
  ctx.save();
  ctx.shadowColor = "rgba(255,170,90,0.8)";
  ctx.shadowBlur = 30 * u;
  ctx.fillStyle = g;
  ctx.beginPath();
  ctx.moveTo(-width * 0.7 * u, 8 * u);
  ctx.quadraticCurveTo(-width * u, 8 * u + len * 0.45, 0, 8 * u + len);
  ctx.quadraticCurveTo(width * u, 8 * u + len * 0.45, width * 0.7 * u, 8 * u);
  ctx.closePath();
  ctx.fill();
  ctx.restore();
}

export function drawSatellite(ctx, x, y, phase) {
  ctx.save();
  ctx.translate(x, y);
  ctx.rotate(Math.sin(phase * 0.2) * 0.3);
  ctx.fillStyle = "#d9dee6";
  ctx.fillRect(-3, -3, 6, 6);
  ctx.fillStyle = "#3b6fb6";
  ctx.fillRect(-15, -2, 10, 4);
  ctx.fillRect(5, -2, 10, 4);
  ctx.fillStyle = "rgba(228,255,255,0.9)";
  ctx.beginPath();
  ctx.arc(0, 0, 1.2, 0, 6.283);
  ctx.fill();
  ctx.restore();
}
