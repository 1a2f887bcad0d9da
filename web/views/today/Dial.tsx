import type { CSSProperties } from "react";
import { formatClock, formatHoursMinutes, minuteOfDay } from "../../planner";
import {
  arcPath,
  arcSweep,
  dialAngle,
  dialCentre,
  dialPoint,
  dialRadii,
  goalFraction,
} from "./dialGeometry";
import type { DialArc } from "./model";

export interface DialProps {
  arcs: DialArc[];
  now: number;
  focusMinutes: number;
  goal: number;
  size: number;
}

const hourLabels = [
  { text: "12", x: 200, y: 17 },
  { text: "18", x: 388, y: 205 },
  { text: "0", x: 200, y: 393 },
  { text: "6", x: 12, y: 205 },
];
const majorHours = [12, 18, 0, 6];

/**
 * A band drawn as a whole circle with one dash: the dash length is the sweep
 * and the circle is turned to the start angle. Unlike an arc path this draws a
 * full turn, and CSS can animate both the length and the start.
 */
function ringStyle(startDeg: number, sweepDeg: number): CSSProperties {
  return {
    strokeDasharray: `${sweepDeg} 360`,
    // A circle's stroke begins at three o'clock; the dial counts from the top.
    transform: `rotate(${startDeg - 90}deg)`,
  };
}

export function Dial({ arcs, now, focusMinutes, goal, size }: DialProps) {
  const seconds = new Date(now).getSeconds();
  const hand = minuteOfDay(now) + seconds / 60;
  const handFrom = dialPoint(hand, dialRadii.handInner);
  const handTo = dialPoint(hand, dialRadii.handOuter);
  const goalSweep = goalFraction(focusMinutes, goal) * 360;
  const clock = formatClock(now);

  return (
    <div className="dial" style={{ width: size, height: size }}>
      <div className="dial-face">
        <svg
          className="dial-svg"
          viewBox="0 0 400 400"
          role="img"
          aria-label={`今天的 24 小时表盘，现在 ${clock}`}
        >
          <g className="dial-marks" fill="none">
            {Array.from({ length: 24 }, (_, h) => (
              <path
                key={`minor-${h}`}
                d={arcPath(dialAngle(h * 60) - 0.25, 0.5, dialRadii.marks)}
                stroke="#fff"
                strokeOpacity={0.28}
                strokeWidth={6}
              />
            ))}
            {majorHours.map((h) => (
              <path
                key={`major-${h}`}
                d={arcPath(dialAngle(h * 60) - 0.35, 0.7, dialRadii.marks)}
                stroke="#fff"
                strokeOpacity={0.75}
                strokeWidth={10}
              />
            ))}
          </g>
          <g className="dial-labels" fontSize={12} fontWeight={600} fill="#fff" fillOpacity={0.7}>
            {hourLabels.map((l) => (
              <text key={l.text} x={l.x} y={l.y} textAnchor="middle">
                {l.text}
              </text>
            ))}
          </g>
          <circle
            className="dial-track"
            cx={dialCentre}
            cy={dialCentre}
            r={dialRadii.arcs}
            fill="none"
            stroke="#fff"
            strokeOpacity={0.07}
            strokeWidth={dialRadii.arcWidth}
          />
          {arcs.map((arc) => {
            const sweep = arcSweep(arc);
            if (sweep <= 0) return null;
            return (
              <circle
                key={arc.key}
                data-arc={arc.key}
                className={arc.glow ? "dial-arc dial-glow" : "dial-arc"}
                cx={dialCentre}
                cy={dialCentre}
                r={dialRadii.arcs}
                pathLength={360}
                fill="none"
                stroke="currentColor"
                strokeWidth={dialRadii.arcWidth}
                strokeLinecap="butt"
                style={{
                  ...ringStyle(dialAngle(arc.start), sweep),
                  color: arc.color,
                  opacity: arc.opacity,
                }}
              />
            );
          })}
          <circle
            className="dial-goal-track"
            cx={dialCentre}
            cy={dialCentre}
            r={dialRadii.goal}
            fill="none"
            stroke="#fff"
            strokeOpacity={0.09}
            strokeWidth={dialRadii.goalWidth}
          />
          {goalSweep > 0 && (
            <circle
              className="dial-goal"
              cx={dialCentre}
              cy={dialCentre}
              r={dialRadii.goal}
              pathLength={360}
              fill="none"
              stroke="#fff"
              strokeWidth={dialRadii.goalWidth}
              strokeLinecap="round"
              style={ringStyle(0, goalSweep)}
            />
          )}
          <g className="dial-hand">
            <line
              x1={handFrom.x}
              y1={handFrom.y}
              x2={handTo.x}
              y2={handTo.y}
              stroke="#fff"
              strokeWidth={2.5}
              strokeLinecap="round"
            />
            <circle cx={handTo.x} cy={handTo.y} r={4.5} fill="#fff" />
          </g>
        </svg>
        <div className="dial-center">
          <div className="dial-now" style={{ fontSize: Math.max(9, 0.028 * size) }}>
            现在
          </div>
          <div className="dial-time" style={{ fontSize: 0.13 * size }}>
            {clock}
          </div>
          <div className="dial-focus" style={{ fontSize: Math.max(10, 0.03 * size) }}>
            已专注 {formatHoursMinutes(focusMinutes)} / {formatHoursMinutes(goal)}
          </div>
        </div>
      </div>
    </div>
  );
}
