import { formatOneDecimal } from "../../planner";
import { sleepHours } from "./settings";

const dayMinutes = 1440;
const scale = ["0", "6", "12", "18", "24"];

const at = (minutes: number) => `${(minutes / dayMinutes) * 100}%`;

/** One day from midnight to midnight with the sleep window filled in. */
export function SleepBar({ bedtime, wake }: { bedtime: number; wake: number }) {
  // A window that crosses midnight (or equal times: a whole day) is drawn as two fills.
  const fills: [number, number][] =
    wake > bedtime
      ? [[bedtime, wake]]
      : [
          [bedtime, dayMinutes],
          [0, wake],
        ];
  return (
    <div className="sleepbar">
      <div className="sleepbar-track">
        {fills.map(([from, to], index) => (
          <div
            // Both fills start at 0 when both times are midnight.
            key={index}
            className="sleepbar-fill"
            style={{ left: at(from), width: at(to - from) }}
          />
        ))}
      </div>
      <div className="sleepbar-scale">
        {scale.map((label) => (
          <span key={label}>{label}</span>
        ))}
      </div>
      <div className="sleepbar-hours">睡 {formatOneDecimal(sleepHours(bedtime, wake))} 小时</div>
    </div>
  );
}
