import { useEffect, useMemo, useRef, useState, type CSSProperties } from "react";
import { formatClock } from "../planner";
import { isButtonFocused } from "../ui/layers";
import { BoardingPass } from "./BoardingPass";
import { CabinSeatMap } from "./CabinSeatMap";
import { DurationRuler } from "./DurationRuler";
import { AirportTag, FlightMap, MapLabel } from "./FlightMap";
import {
  boardCamera,
  flightNumber,
  initialRulerMinutes,
  originPoint,
  polylinePath,
  routeStepCamera,
  type BoardStep,
  type Flight,
} from "./flight";
import {
  distanceKm,
  flightMinutes,
  formatFlightTime,
  formatKm,
  greatCircle,
  nearestDestinations,
  originAirport,
  projectLatLon,
  reachRadius,
} from "./geo";

export type BoardingFlowProps = {
  seed: string;
  title: string;
  initialMinutes: number;
  onBoard: (flight: Flight) => void;
  onBack: () => void;
};

/** How long the printer takes before the pass can be checked in. */
const printMs = 2600;

function BackButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="board-back" aria-label="返回" onClick={onClick}>
      <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
        <path
          d="M9 2 L4 7 L9 12"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.8"
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
    </button>
  );
}

/** The boarding ritual of a flight session: route, seat, print, check in, tear, board. */
export function BoardingFlow({ seed, title, initialMinutes, onBoard, onBack }: BoardingFlowProps) {
  const [step, setStep] = useState<BoardStep>("route");
  const [minutes, setMinutes] = useState(() => initialRulerMinutes(initialMinutes));
  const [destCode, setDestCode] = useState(() => nearestDestinations(minutes)[0].code);
  const [seat, setSeat] = useState<string | null>(null);
  const [intent, setIntent] = useState<string | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [boardingDate] = useState(() => Date.now());

  const options = useMemo(() => nearestDestinations(minutes), [minutes]);
  const dest = options.find((a) => a.code === destCode) ?? options[0];
  const flightNo = useMemo(() => flightNumber(seed), [seed]);
  const destPoint = useMemo(() => projectLatLon(dest), [dest]);
  const route = useMemo(() => greatCircle(originAirport, dest, 64), [dest]);
  const distance = distanceKm(originAirport, dest);
  const reach = reachRadius(minutes);

  const changeMinutes = (next: number) => {
    setMinutes(next);
    const nextOptions = nearestDestinations(next);
    if (!nextOptions.some((a) => a.code === destCode)) setDestCode(nextOptions[0].code);
  };

  const board = () => {
    if (!seat || !intent) return;
    onBoard({ dest: dest.code, seat, intent, minutes, flightNo });
  };

  // Enter moves forward when no button has the focus; a focused button takes
  // its own Enter (a destination card chooses that card, 返回 goes back). It is
  // taken in the capturing phase and its default is prevented too.
  const forward = useRef<() => void>(() => {});
  forward.current = () => {
    if (step === "route") setStep("seat");
    else if (step === "seat" && seat && intent) setStep("print");
    else if (step === "ready") setStep("checked");
    else if (step === "checked") setStep("torn");
    else if (step === "torn") board();
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || isButtonFocused()) return;
      event.stopImmediatePropagation();
      event.preventDefault();
      if (!event.repeat) forward.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  useEffect(() => {
    if (step !== "print") return;
    const timer = window.setTimeout(() => setStep("ready"), printMs);
    return () => window.clearTimeout(timer);
  }, [step]);

  const back = () => {
    setAsking(null);
    if (step === "route") onBack();
    else if (step === "seat") setStep("route");
    else setStep("seat");
  };

  const camera = step === "route" ? routeStepCamera(destPoint, minutes) : boardCamera(destPoint);
  const east = destPoint.x >= originPoint.x;
  const ringStyle = { r: reach } as CSSProperties;
  const mapClass =
    step === "seat"
      ? "board-map is-behind"
      : step === "checked" || step === "torn"
        ? "board-map is-dim"
        : "board-map";
  const now = Date.now();
  const printing = step === "print" || step === "ready" || step === "checked" || step === "torn";

  return (
    <div className={`board step-${step}`}>
      <div className={mapClass}>
        <FlightMap camera={camera} duration={1.2}>
          {step === "route" && (
            <g className="ring">
              <circle
                className="ring-fill"
                cx={originPoint.x}
                cy={originPoint.y}
                style={ringStyle}
              />
              <circle
                className="ring-edge"
                cx={originPoint.x}
                cy={originPoint.y}
                style={ringStyle}
              />
            </g>
          )}
          <path
            key={`route-${dest.code}`}
            className="route-line"
            d={polylinePath(route)}
            pathLength={1}
          />
          {step === "route" &&
            options
              .filter((a) => a.code !== dest.code)
              .map((a) => (
                <MapLabel key={a.code} at={projectLatLon(a)} className="fmap-option">
                  <circle className="fmap-pin" r="4" />
                </MapLabel>
              ))}
          <AirportTag airport={originAirport} kind="from" side={east ? "left" : "right"} />
          <AirportTag
            key={`to-${dest.code}`}
            airport={dest}
            kind="to"
            side={east ? "right" : "left"}
          />
        </FlightMap>
      </div>
      <BackButton onClick={back} />

      {step === "route" && (
        <div className="route-sheet">
          <DurationRuler value={minutes} onChange={changeMinutes} />
          <div className="dest-cards">
            {options.map((a) => (
              <button
                key={a.code}
                type="button"
                className={a.code === dest.code ? "dest-card is-on" : "dest-card"}
                aria-pressed={a.code === dest.code}
                onClick={() => setDestCode(a.code)}
              >
                <span className="tag-chip">{a.code}</span>
                <strong>{a.city}</strong>
                <small>
                  {formatKm(distanceKm(originAirport, a))} km · 实际航程{" "}
                  {formatFlightTime(flightMinutes(a))}
                </small>
              </button>
            ))}
          </div>
          <button
            type="button"
            className="focus-btn is-primary board-go"
            onClick={() => setStep("seat")}
          >
            飞往{dest.city} · {minutes} 分钟
          </button>
        </div>
      )}

      {step === "seat" && (
        <CabinSeatMap
          seat={seat}
          intent={intent}
          asking={asking}
          onSeat={setAsking}
          onIntent={(id) => {
            setIntent(id);
            setSeat(asking);
            setAsking(null);
          }}
          onCancelAsk={() => setAsking(null)}
          onConfirm={() => setStep("print")}
        />
      )}

      {printing && seat && intent && (
        <div className={`print-zone is-${step}`}>
          <div className="print-slot" />
          <div className="print-window">
            <BoardingPass
              flightNo={flightNo}
              dest={dest}
              minutes={minutes}
              seat={seat}
              intent={intent}
              title={title}
              boarding={step === "torn" ? formatClock(now) : "现在"}
              date={boardingDate}
              tearable={step === "checked"}
              torn={step === "torn"}
              onTear={() => setStep("torn")}
            />
          </div>
          <div className="board-actions">
            {step === "ready" && (
              <button
                type="button"
                className="focus-btn is-primary board-go"
                onClick={() => setStep("checked")}
              >
                值机
              </button>
            )}
            {step === "checked" && <p className="tear-hint">沿虚线拖动，撕下登机存根</p>}
            {step === "torn" && (
              <>
                <p className="tear-hint">
                  {formatKm(distance)} km · 预计 {formatClock(now + minutes * 60_000)} 抵达
                  {dest.city}
                </p>
                <button type="button" className="focus-btn is-primary board-go" onClick={board}>
                  开始登机
                </button>
              </>
            )}
          </div>
        </div>
      )}
    </div>
  );
}
