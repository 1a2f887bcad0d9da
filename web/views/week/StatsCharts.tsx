import type { ReactNode } from "react";
import { formatHoursMinutes } from "../../planner";
import { donutArcs } from "./stats";

export interface DonutValue {
  color: string;
  minutes: number;
}

/** Where the week's time went: one arc per subject around the week total. */
export function SubjectDonut({ values, total }: { values: readonly DonutValue[]; total: number }) {
  return (
    <div className="donut">
      <svg viewBox="0 0 120 120" width="100%" height="100%" aria-hidden="true">
        <circle className="ring-track" cx="60" cy="60" r="46" strokeWidth="14" />
        {donutArcs(values, total).map((arc) => (
          <circle
            key={arc.index}
            className="draw"
            cx="60"
            cy="60"
            r="46"
            fill="none"
            stroke={arc.color}
            strokeWidth="14"
            pathLength={100}
            strokeDasharray={`${arc.dash} ${100 - arc.dash}`}
            strokeDashoffset={-arc.offset}
            transform="rotate(-90 60 60)"
            style={{ animationDelay: `${200 + 90 * arc.index}ms` }}
          />
        ))}
      </svg>
      <div className="donut-center">
        <strong>{formatHoursMinutes(total)}</strong>
        <span>本周投入</span>
      </div>
    </div>
  );
}

// Rings leave out an empty arc: its round caps would still draw a dot at the top.

/** A quiz's readiness as a small ring with the percent in it. */
export function MiniRing({ readiness, color }: { readiness: number; color: string }) {
  const percent = Math.round(readiness * 100);
  return (
    <div className="mini-ring" title={`准备 ${percent}%`}>
      <svg viewBox="0 0 36 36" width="100%" height="100%" aria-hidden="true">
        <circle className="ring-track" cx="18" cy="18" r="14" strokeWidth="4" />
        {readiness > 0 ? (
          <circle
            className="draw"
            cx="18"
            cy="18"
            r="14"
            fill="none"
            stroke={color}
            strokeWidth="4"
            strokeLinecap="round"
            pathLength={100}
            strokeDasharray={`${readiness * 100} 100`}
            transform="rotate(-90 18 18)"
          />
        ) : null}
      </svg>
      <span>{percent}</span>
    </div>
  );
}

/** The completion ring of the week's plans. */
export function CompletionRing({
  completion,
  children,
}: {
  completion: number;
  children: ReactNode;
}) {
  return (
    <div className="big-ring">
      <svg viewBox="0 0 120 120" width="100%" height="100%" aria-hidden="true">
        <circle className="ring-track" cx="60" cy="60" r="50" />
        {completion > 0 ? (
          <circle
            className="ring-fill draw"
            cx="60"
            cy="60"
            r="50"
            pathLength={100}
            strokeDasharray={`${completion * 100} 100`}
            transform="rotate(-90 60 60)"
          />
        ) : null}
      </svg>
      <div className="big-ring-center">{children}</div>
    </div>
  );
}
