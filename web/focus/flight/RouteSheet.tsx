import { DurationRuler } from "./DurationRuler";
import {
  distanceKm,
  flightMinutes,
  formatFlightTime,
  formatKm,
  originAirport,
  type Airport,
} from "./geo";

export type RouteSheetProps = {
  minutes: number;
  onMinutes: (next: number) => void;
  dest: Airport;
  options: Airport[];
  onDest: (code: string) => void;
  onGo: () => void;
};

/** Boarding's route step: the length on a ruler, the destinations it reaches, and go. */
export function RouteSheet({ minutes, onMinutes, dest, options, onDest, onGo }: RouteSheetProps) {
  return (
    <div className="route-sheet">
      <DurationRuler value={minutes} onChange={onMinutes} />
      <div className="dest-cards">
        {options.map((a) => (
          <button
            key={a.code}
            type="button"
            className={a.code === dest.code ? "dest-card is-on" : "dest-card"}
            aria-pressed={a.code === dest.code}
            onClick={() => onDest(a.code)}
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
      <button type="button" className="focus-btn is-primary board-go" onClick={onGo}>
        飞往{dest.city} · {minutes} 分钟
      </button>
    </div>
  );
}
