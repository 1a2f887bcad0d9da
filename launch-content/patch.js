// The mission patch: a round badge with the mission's code, drawn once when
// the run ends.
import { post } from "./messages.js";
import { missionCode, seed, tint } from "./mission.js";
import { seeded } from "./numbers.js";

/** The mission patch handed to the planner's keepsake card, as a PNG data address. */
export function drawPatch() {
  try {
    const size = 300;
    const c = document.createElement("canvas");
    c.width = size;
    c.height = size;
    const g = c.getContext("2d");
    const mid = size / 2;
    g.beginPath();
    g.arc(mid, mid, mid - 2, 0, 6.283);
    g.clip();
    const bg = g.createRadialGradient(mid, mid * 0.8, 10, mid, mid, mid);
    bg.addColorStop(0, "#1b3a66");
    bg.addColorStop(0.75, "#0a1426");
    bg.addColorStop(1, "#060b16");
    g.fillStyle = bg;
    g.fillRect(0, 0, size, size);
    const pr = seeded(seed + ":patch");
    for (let i = 0; i < 40; i++) {
      g.globalAlpha = 0.3 + pr() * 0.6;
      g.fillStyle = "#fff";
      g.beginPath();
      g.arc(pr() * size, pr() * size * 0.7, 0.6 + pr() * 1.2, 0, 6.283);
      g.fill();
    }
    g.globalAlpha = 1;
    // Earth's limb and the orbit.
    g.fillStyle = "#12325e";
    g.beginPath();
    g.arc(mid, size * 1.55, size * 0.8, 0, 6.283);
    g.fill();
    g.strokeStyle = "rgba(124,207,255,0.8)";
    g.lineWidth = 2;
    g.stroke();
    g.save();
    g.translate(mid, mid * 1.02);
    g.rotate(-0.35);
    g.strokeStyle = tint;
    g.lineWidth = 3;
    g.setLineDash([7, 6]);
    g.beginPath();
    g.ellipse(0, 0, size * 0.36, size * 0.13, 0, 0, 6.283);
    g.stroke();
    g.restore();
    // The rocket.
    g.save();
    g.translate(mid, mid + 44);
    g.rotate(0.5);
    const u = 0.55;
    g.fillStyle = "#ffb15c";
    g.beginPath();
    g.moveTo(-7 * u * 2, 0);
    g.quadraticCurveTo(0, 60 * u, 7 * u * 2, 0);
    g.fill();
    g.fillStyle = "#e9edf3";
    g.beginPath();
    g.moveTo(-16 * u, 0);
    g.lineTo(-16 * u, -120 * u);
    g.bezierCurveTo(-16 * u, -150 * u, -4 * u, -166 * u, 0, -170 * u);
    g.bezierCurveTo(4 * u, -166 * u, 16 * u, -150 * u, 16 * u, -120 * u);
    g.lineTo(16 * u, 0);
    g.closePath();
    g.fill();
    g.fillStyle = "#9aa7b8";
    g.beginPath();
    g.moveTo(-16 * u, -30 * u);
    g.lineTo(-32 * u, 6 * u);
    g.lineTo(-16 * u, 0);
    g.moveTo(16 * u, -30 * u);
    g.lineTo(32 * u, 6 * u);
    g.lineTo(16 * u, 0);
    g.fill();
    g.fillStyle = tint;
    g.fillRect(-16 * u, -80 * u, 32 * u, 8 * u);
    g.restore();
    // Ring and lettering.
    g.strokeStyle = tint;
    g.lineWidth = 10;
    g.beginPath();
    g.arc(mid, mid, mid - 7, 0, 6.283);
    g.stroke();
    g.strokeStyle = "rgba(255,255,255,0.85)";
    g.lineWidth = 1.5;
    g.beginPath();
    g.arc(mid, mid, mid - 14, 0, 6.283);
    g.stroke();
    g.fillStyle = "#fff";
    g.textAlign = "center";
    g.font = "600 17px -apple-system, 'Segoe UI', sans-serif";
    g.fillText("T A V R E L", mid, 52);
    g.font = "600 19px ui-monospace, 'SF Mono', Consolas, monospace";
    g.fillText(missionCode, mid, size - 34);
    return c.toDataURL("image/png");
  } catch (error) {
    post("error", { msg: "patch: " + String(error) });
    return "";
  }
}
