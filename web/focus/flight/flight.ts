// The flight that boarding produces and the pure rules the flight screens share.

import {
  fitCamera,
  nearestDestinations,
  originAirport,
  projectLatLon,
  reachRadius,
  type Camera,
  type MapPoint,
} from "./geo";
import { seededRandom, smoothstep, type Flight, type FocusProps } from "../session/shared";

export type { Flight } from "../session/shared";

export type BoardStep = "route" | "seat" | "print" | "ready" | "checked" | "torn";

/** The small aeroplane of the camera button and the boarding pass (view box 0 0 18 18). */
export const planeIconPath =
  "M3 9 L13 7.6 L16 9 L13 10.4 Z M8 8.2 L5.5 3 L7.2 3 L11 8 Z M8 9.8 L5.5 15 L7.2 15 L11 10 Z";

export const originPoint: MapPoint = projectLatLon(originAirport);

export const rulerMin = 10;
export const rulerMax = 240;
export const rulerStep = 5;
export const rulerPxPerMinute = 9;

/** Nearest multiple of 5 (halves up), kept on the ruler. */
export function snapMinutes(value: number): number {
  const snapped = Math.round(value / rulerStep) * rulerStep;
  return Math.min(rulerMax, Math.max(rulerMin, snapped));
}

/** An item's duration as the ruler starts it; anything unusable counts as 25 minutes. */
export function initialRulerMinutes(duration: number | undefined): number {
  return snapMinutes(validMinutes(duration));
}

/** A duration that is not a positive finite number counts as absent: 25 minutes. */
export function validMinutes(duration: unknown): number {
  return typeof duration === "number" && Number.isFinite(duration) && duration > 0 ? duration : 25;
}

export function flightNumber(seed: string): string {
  return `TV${100 + Math.floor(seededRandom(seed)() * 899)}`;
}

/** 44 bar widths from 1 to 4, the same for the same text. */
export function barcodeBars(text: string): number[] {
  const next = seededRandom(text);
  return Array.from({ length: 44 }, () => 1 + Math.floor(next() * 3.2));
}

export function defaultFlight(props: Pick<FocusProps, "flight" | "durationMin" | "seed">): Flight {
  if (props.flight) return props.flight;
  return {
    dest: nearestDestinations(props.durationMin)[0].code,
    seat: "01A",
    intent: "study",
    minutes: props.durationMin,
    flightNo: flightNumber(props.seed),
  };
}

export function flightPhaseLabel(progress: number, paused: boolean): string {
  if (paused) return "盘旋等待";
  if (progress >= 1) return "已降落";
  if (progress < 0.04) return "滑行起飞";
  if (progress < 0.12) return "爬升";
  if (progress < 0.88) return "巡航";
  return "下降";
}

/** 0 on the ground, 1 in cruise. */
export function cruiseFactor(progress: number): number {
  return smoothstep(0.04, 0.12, progress) * (1 - smoothstep(0.88, 1, progress));
}

export function altitudeMetres(progress: number): number {
  return Math.round(cruiseFactor(progress) * 10668);
}

export function speedKmh(progress: number): number {
  return Math.round(260 + cruiseFactor(progress) * 590);
}

export function polylinePath(points: readonly MapPoint[]): string {
  return points.map((p, i) => `${i === 0 ? "M" : "L"}${p.x.toFixed(1)} ${p.y.toFixed(1)}`).join("");
}

/** The route step's camera: origin, destination and reach circle, high in the view. */
export function routeStepCamera(dest: MapPoint, minutes: number): Camera {
  const r = reachRadius(minutes);
  const o = originPoint;
  const c = fitCamera(
    [
      o,
      dest,
      { x: o.x + r, y: o.y },
      { x: o.x - r, y: o.y },
      { x: o.x, y: o.y + r },
      { x: o.x, y: o.y - r },
    ],
    1.18,
    140,
  );
  const span = c.span / 0.52;
  return { x: c.x, y: c.y + 0.16 * span, span };
}

export function boardCamera(dest: MapPoint): Camera {
  return fitCamera([originPoint, dest], 2.8, 420);
}

/** Two-digit row numbers "01".."08". */
export function seatRowLabel(row: number): string {
  return String(row).padStart(2, "0");
}
