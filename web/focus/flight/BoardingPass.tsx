import { useMemo, useRef, useState, type PointerEvent } from "react";
import { barcodeBars, planeIconPath } from "./flight";
import {
  distanceKm,
  formatFlightTime,
  formatKm,
  intentLabel,
  originAirport,
  type Airport,
} from "./geo";

export type BoardingPassProps = {
  flightNo: string;
  dest: Airport;
  minutes: number;
  seat: string;
  intent: string;
  title: string;
  boarding: string;
  date: number;
  tearable?: boolean;
  torn?: boolean;
  stamped?: boolean;
  onTear?: () => void;
};

function formatPassDate(t: number): string {
  const d = new Date(t);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}/${two(d.getMonth() + 1)}/${two(d.getDate())}`;
}

const clamp01 = (x: number) => Math.min(1, Math.max(0, x));
/** Past this share of the perforation the stub comes off by itself. */
const tearThreshold = 0.82;

/** The printed pass with its tear-off stub and barcode. */
export function BoardingPass({
  flightNo,
  dest,
  minutes,
  seat,
  intent,
  title,
  boarding,
  date,
  tearable = false,
  torn = false,
  stamped = false,
  onTear,
}: BoardingPassProps) {
  const [rip, setRip] = useState(0);
  const drag = useRef<{ left: number; width: number } | null>(null);
  const bars = useMemo(() => barcodeBars(flightNo + seat), [flightNo, seat]);

  const tear = () => {
    drag.current = null;
    setRip(1);
    onTear?.();
  };

  const fraction = (event: PointerEvent, box: { left: number; width: number }) =>
    box.width > 0 ? (event.clientX - box.left) / box.width : 0;

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    if (!tearable) return;
    event.currentTarget.setPointerCapture?.(event.pointerId);
    const rect = event.currentTarget.getBoundingClientRect();
    const box = { left: rect.left, width: rect.width };
    drag.current = box;
    setRip(Math.max(0.04, fraction(event, box)));
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const box = drag.current;
    if (!box) return;
    const f = clamp01(fraction(event, box));
    if (f > tearThreshold) tear();
    else setRip((r) => Math.max(r, f));
  };
  const onPointerUp = () => {
    if (drag.current) tear();
  };
  const onPointerCancel = () => {
    drag.current = null;
    setRip(0);
  };

  const classes = [
    "pass2",
    tearable ? "is-tearable" : null,
    torn ? "is-torn" : null,
    stamped ? "is-stamped" : null,
  ];
  const km = formatKm(distanceKm(originAirport, dest));

  return (
    <div className={classes.filter(Boolean).join(" ")}>
      <div className="pass2-main">
        <div className="pass2-top">
          <span>Tavrel航空 · {flightNo}</span>
          <span className="pass2-title">{title}</span>
        </div>
        <div className="pass2-route">
          <div>
            <b>{originAirport.code}</b>
            <span>{originAirport.city}</span>
          </div>
          <div className="pass2-mid">
            <svg width="22" height="22" viewBox="0 0 18 18" aria-hidden="true">
              <path d={planeIconPath} fill="currentColor" />
            </svg>
            <span>{formatFlightTime(minutes)}</span>
          </div>
          <div className="is-end">
            <b>{dest.code}</b>
            <span>{dest.city}</span>
          </div>
        </div>
        <dl className="pass2-grid">
          <div>
            <dt>座位</dt>
            <dd>{seat}</dd>
          </div>
          <div className="is-end">
            <dt>距离</dt>
            <dd>{km} km</dd>
          </div>
          <div>
            <dt>登机时间</dt>
            <dd>{boarding}</dd>
          </div>
          <div className="is-end">
            <dt>日期</dt>
            <dd>{formatPassDate(date)}</dd>
          </div>
          <div>
            <dt>用途</dt>
            <dd>{intentLabel(intent)}</dd>
          </div>
          <div className="is-end">
            <dt>专注</dt>
            <dd>{minutes} 分钟</dd>
          </div>
        </dl>
      </div>
      <div
        className="pass2-perf"
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerUp}
        onPointerCancel={onPointerCancel}
      >
        <span className="perf-rip" style={{ transform: `scaleX(${torn ? 1 : rip})` }} />
        {tearable && <span className="perf-dot" />}
      </div>
      <div className="pass2-stub" onClick={tearable ? tear : undefined}>
        <div className="barcode2" aria-hidden="true">
          {bars.map((w, i) => (
            <span key={i} style={{ width: 2 * w, marginRight: i % 3 === 0 ? 3 : 2 }} />
          ))}
        </div>
        <div className="stub-meta">
          <span>{flightNo}</span>
          <b>{seat}</b>
        </div>
      </div>
      {stamped && <div className="stamp2">已抵达 · ARRIVED</div>}
    </div>
  );
}
