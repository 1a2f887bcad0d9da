import { formatClock } from "../../planner";
import { BoardingPass } from "./BoardingPass";
import { defaultFlight } from "./flight";
import { destinationByCode, originAirport } from "./geo";
import type { KeepsakeProps } from "../session/shared";

/** The stamped pass that ends a flight session. */
export function FlightKeepsake(props: KeepsakeProps) {
  const flight = defaultFlight(props);
  const dest = destinationByCode(flight.dest);
  return (
    <div className="keepsake">
      <BoardingPass
        flightNo={flight.flightNo}
        dest={dest}
        minutes={props.minutes}
        seat={flight.seat}
        intent={flight.intent}
        title={props.title}
        boarding={formatClock(props.startedAt)}
        date={props.startedAt}
        stamped
      />
      <p className="keepsake-line">
        {formatClock(props.startedAt)} 从{originAirport.city}起飞，{formatClock(props.endedAt)} 抵达
        {dest.city}，专注 {props.minutes} 分钟。
      </p>
    </div>
  );
}
