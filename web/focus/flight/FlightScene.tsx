import { useEffect, useMemo, useState } from "react";
import { AirportTag, FlightMap, MapLabel, useAlnumId } from "./FlightMap";
import {
  altitudeMetres,
  defaultFlight,
  flightPhaseLabel,
  planeIconPath,
  polylinePath,
  speedKmh,
} from "./flight";
import {
  destinationByCode,
  distanceKm,
  fitCamera,
  formatKm,
  greatCircle,
  originAirport,
  pointAlong,
  type Camera,
} from "./geo";
import { formatCountdown, type FocusProps, type StyleVars as Vars } from "../session/shared";

type View = "route" | "follow";

const planePath =
  "M-16 0 L9 -2.6 L17 0 L9 2.6 Z M-1 -2 L-8 -17 L-3 -17 L8 -2 Z M-1 2 L-8 17 L-3 17 L8 2 Z M-14 -1 L-19 -7.5 L-16 -7.5 L-10 -1 Z M-14 1 L-19 7.5 L-16 7.5 L-10 1 Z";

const thousands = new Intl.NumberFormat("en-US");

// Six clouds, already under way when the scene appears.
const clouds = Array.from({ length: 6 }, (_, i) => ({
  top: 12 + ((29 * i) % 70),
  duration: 16 + 5 * i,
  delay: -4.3 * i,
  scale: 0.7 + (i % 3) * 0.35,
}));

function SkyClouds() {
  return (
    <div className="sky-clouds" aria-hidden="true">
      {clouds.map((c, i) => (
        <span
          key={i}
          className="cloud"
          style={{
            top: `${c.top}%`,
            animationDuration: `${c.duration}s`,
            animationDelay: `${c.delay}s`,
            transform: `scale(${c.scale})`,
          }}
        />
      ))}
    </div>
  );
}

/** The background of a flight run: the aircraft crossing the map, with its display. */
export function FlightScene(props: FocusProps) {
  const { progress, paused, remainingSec } = props;
  const flight = defaultFlight(props);
  const dest = destinationByCode(flight.dest);
  const [view, setView] = useState<View>("route");
  const [picked, setPicked] = useState(false);
  // Unique per scene and alphanumeric, like the map's own ids.
  const trailId = useAlnumId("fltrail");

  // The route, its length and its camera change only with the destination.
  const { route, distance, routeCamera } = useMemo(() => {
    const points = greatCircle(originAirport, dest, 64);
    return {
      route: points,
      distance: distanceKm(originAirport, dest),
      routeCamera: fitCamera(points, 1.5, 300),
    };
  }, [dest]);

  useEffect(() => {
    if (picked) return;
    const timer = window.setTimeout(() => setView("follow"), 900);
    return () => window.clearTimeout(timer);
  }, [picked]);

  const pick = (next: View) => {
    setPicked(true);
    setView(next);
  };

  const plane = pointAlong(route, Math.max(0.0005, progress));
  const camera: Camera =
    view === "route" ? routeCamera : { x: plane.x, y: plane.y, span: 190, rot: plane.heading };
  const flownCount = Math.max(1, Math.round(progress * 64));
  const flown = [...route.slice(0, flownCount), plane];
  const altitude = altitudeMetres(progress);
  const speed = speedKmh(progress);
  const remainingKm = distance * (1 - progress);
  const remainingMin = Math.ceil(remainingSec / 60);
  const turn: Vars = { "--hd": plane.heading };

  const classes = ["scene", "scene-flight", `cam-${view}`, paused ? "is-paused" : null];

  return (
    <div className={classes.filter(Boolean).join(" ")}>
      <FlightMap camera={camera} duration={view === "follow" ? 1.6 : 1.2}>
        <path className="route-line is-plan" d={polylinePath(route)} />
        <path className="route-line is-flown" d={polylinePath(flown)} />
        <AirportTag airport={originAirport} kind="from" side="left" />
        <AirportTag airport={dest} kind="to" side="right" />
        <MapLabel at={plane} className="plane-label">
          <g className="plane-turn" style={turn}>
            <defs>
              <linearGradient id={trailId} x1="0" x2="1" y1="0" y2="0">
                <stop offset="0" stopColor="#fff" stopOpacity="0" />
                <stop offset="1" stopColor="#fff" stopOpacity="0.42" />
              </linearGradient>
            </defs>
            <rect
              className="contrail"
              x="-170"
              y="-2.5"
              width="158"
              height="5"
              rx="2.5"
              fill={`url(#${trailId})`}
            />
            <g className="plane-body">
              <path d={planePath} />
            </g>
          </g>
        </MapLabel>
      </FlightMap>
      <SkyClouds />
      <div className="fl-hud">
        <div className="fl-num">
          <span className="fl-label">剩余飞行时间</span>
          <strong>
            {remainingMin}
            <small>min</small>
          </strong>
        </div>
        <div className="fl-num">
          <span className="fl-label">剩余飞行距离</span>
          <strong>
            {formatKm(remainingKm)}
            <small>km</small>
          </strong>
        </div>
        <p className="fl-status">
          <span>
            {flight.flightNo} · {flightPhaseLabel(progress, paused)}
            {altitude > 0 && !paused ? ` · ${thousands.format(altitude)} m · ${speed} km/h` : null}
          </span>
          <span className="fl-route">
            {originAirport.code} → {dest.code} {dest.city} · {formatCountdown(remainingSec)}
          </span>
        </p>
      </div>
      <div className="fl-cams" role="group" aria-label="视角">
        <button
          type="button"
          className={view === "follow" ? "is-on" : undefined}
          aria-pressed={view === "follow"}
          title="跟随飞机"
          onClick={() => pick("follow")}
        >
          <svg width="18" height="18" viewBox="0 0 18 18" aria-hidden="true">
            <path d={planeIconPath} fill="currentColor" />
          </svg>
          跟随
        </button>
        <button
          type="button"
          className={view === "route" ? "is-on" : undefined}
          aria-pressed={view === "route"}
          title="查看全程"
          onClick={() => pick("route")}
        >
          <svg width="18" height="18" viewBox="0 0 18 18" aria-hidden="true">
            <circle cx="3.5" cy="13.5" r="2" fill="currentColor" />
            <circle cx="14.5" cy="4.5" r="2" fill="currentColor" />
            <path
              d="M4.5 12 Q6 5 13 5"
              fill="none"
              stroke="currentColor"
              strokeWidth="1.6"
              strokeDasharray="2 2.2"
            />
          </svg>
          全程
        </button>
      </div>
    </div>
  );
}
