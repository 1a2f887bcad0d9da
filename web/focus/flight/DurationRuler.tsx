import { useRef, useState, type KeyboardEvent, type PointerEvent, type WheelEvent } from "react";
import { formatDuration } from "../../planner";
import { kmPerFocusMinute, formatKm } from "./geo";
import { rulerMax, rulerMin, rulerPxPerMinute, rulerStep, snapMinutes } from "./flight";

const ticks = Array.from(
  { length: (rulerMax - rulerMin) / rulerStep + 1 },
  (_, i) => rulerMin + i * rulerStep,
);

/** Where each key moves the ruler from `value`: a step, half an hour, either end. */
const rulerKeys: Record<string, (value: number) => number> = {
  ArrowRight: (v) => v + rulerStep,
  ArrowUp: (v) => v + rulerStep,
  ArrowLeft: (v) => v - rulerStep,
  ArrowDown: (v) => v - rulerStep,
  PageUp: (v) => v + 30,
  PageDown: (v) => v - 30,
  Home: () => rulerMin,
  End: () => rulerMax,
};

/** The minute ruler: the scale is pulled under a fixed needle. */
export function DurationRuler({
  value,
  onChange,
}: {
  value: number;
  onChange: (minutes: number) => void;
}) {
  const drag = useRef<{ x: number; value: number } | null>(null);
  const [dragging, setDragging] = useState(false);

  const set = (next: number) => {
    const snapped = snapMinutes(next);
    if (snapped !== value) onChange(snapped);
  };

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    drag.current = { x: event.clientX, value };
    event.currentTarget.setPointerCapture?.(event.pointerId);
    setDragging(true);
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const start = drag.current;
    // Moving right lowers the value, as if the scale were pulled under the needle.
    if (start) set(start.value - (event.clientX - start.x) / rulerPxPerMinute);
  };
  const endDrag = () => {
    drag.current = null;
    setDragging(false);
  };
  const onWheel = (event: WheelEvent<HTMLDivElement>) => {
    const delta = event.deltaY !== 0 ? event.deltaY : event.deltaX;
    if (delta !== 0) set(value + rulerStep * Math.sign(delta));
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    const target = rulerKeys[event.key]?.(value);
    if (target === undefined) return;
    event.preventDefault();
    set(target);
  };

  return (
    <div className="ruler">
      <div className="ruler-value">
        <strong>{value}</strong>
        <span>分钟 · 这一程能飞 {formatKm(value * kmPerFocusMinute)} km</span>
      </div>
      <div
        className={dragging ? "ruler-track is-dragging" : "ruler-track"}
        role="slider"
        tabIndex={0}
        aria-label="专注时长"
        aria-valuemin={rulerMin}
        aria-valuemax={rulerMax}
        aria-valuenow={value}
        aria-valuetext={formatDuration(value)}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onWheel={onWheel}
        onKeyDown={onKeyDown}
      >
        <div
          className="ruler-ticks"
          style={{ transform: `translateX(${-(value - rulerMin) * rulerPxPerMinute}px)` }}
        >
          {ticks.map((t) => {
            const major = t % 30 === 0;
            const cls = major
              ? "ruler-tick is-major"
              : t % 15 === 0
                ? "ruler-tick is-mid"
                : "ruler-tick";
            return (
              <span key={t} className={cls} style={{ left: (t - rulerMin) * rulerPxPerMinute }}>
                {major && <em>{t}m</em>}
              </span>
            );
          })}
        </div>
        <span className="ruler-needle" />
      </div>
    </div>
  );
}
