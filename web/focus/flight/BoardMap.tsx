import { useMemo, type CSSProperties } from "react";
import { AirportTag, FlightMap, MapLabel } from "./FlightMap";
import { boardCamera, originPoint, polylinePath, routeStepCamera, type BoardStep } from "./flight";
import { greatCircle, originAirport, projectLatLon, reachRadius, type Airport } from "./geo";

export type BoardMapProps = {
  step: BoardStep;
  minutes: number;
  dest: Airport;
  /** The destinations the route step offers, the chosen one among them. */
  options: Airport[];
};

/** The map behind boarding: the reach of the chosen length, the route, and the airports. */
export function BoardMap({ step, minutes, dest, options }: BoardMapProps) {
  const destPoint = useMemo(() => projectLatLon(dest), [dest]);
  const route = useMemo(() => greatCircle(originAirport, dest, 64), [dest]);
  const reach = reachRadius(minutes);

  const camera = step === "route" ? routeStepCamera(destPoint, minutes) : boardCamera(destPoint);
  const east = destPoint.x >= originPoint.x;
  const ringStyle = { r: reach } as CSSProperties;
  const mapClass =
    step === "seat"
      ? "board-map is-behind"
      : step === "checked" || step === "torn"
        ? "board-map is-dim"
        : "board-map";

  return (
    <div className={mapClass}>
      <FlightMap camera={camera} duration={1.2}>
        {step === "route" && (
          <g className="ring">
            <circle className="ring-fill" cx={originPoint.x} cy={originPoint.y} style={ringStyle} />
            <circle className="ring-edge" cx={originPoint.x} cy={originPoint.y} style={ringStyle} />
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
  );
}
