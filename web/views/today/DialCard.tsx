import { useEffect, useRef, useState } from "react";
import {
  formatOneDecimal,
  formatDuration,
  formatShortDuration,
  minutesToClock,
  type PlannerData,
} from "../../planner";
import { Dial } from "./Dial";
import { dialSize, todayModel, weekMinutes } from "./model";

export interface DialCardProps {
  data: PlannerData;
  now: number;
}

export const initialDialSize = 420;
const legendSubjects = 5;

export function DialCard({ data, now }: DialCardProps) {
  const model = todayModel(data, now);
  const [size, setSize] = useState(initialDialSize);
  const stageRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const stage = stageRef.current;
    if (!stage || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1]?.contentRect;
      if (box) setSize(dialSize(box.width, box.height));
    });
    observer.observe(stage);
    return () => observer.disconnect();
  }, []);

  // Stable sort: equal orders keep document order.
  const subjects = [...data.subjects].sort((a, b) => a.order - b.order).slice(0, legendSubjects);
  const { goal, bedtime } = data.settings;

  return (
    <section className="card dial-card" aria-label="你的 24 小时">
      <div className="dial-card-head">
        <div>
          <h2>你的 24 小时</h2>
          <p>
            睡 {formatOneDecimal(model.sleepHours)} 小时 · 专注目标 {formatDuration(goal)}
          </p>
        </div>
        <span className="pill">正午在上方</span>
      </div>
      <div className="dial-stage" ref={stageRef}>
        <Dial
          arcs={model.arcs}
          now={model.now}
          focusMinutes={model.focusMinutes}
          goal={goal}
          size={size}
        />
      </div>
      <div className="legend">
        {subjects.map((s) => (
          <div className="legend-item" key={s.id}>
            <div className="legend-name">
              <span className="legend-swatch" style={{ background: s.color }} />
              {s.name}
            </div>
            <div className="legend-sub">
              本周 {formatShortDuration(weekMinutes(data, s.id, now))}
            </div>
          </div>
        ))}
        <div className="legend-item">
          <div className="legend-name">
            <span className="legend-swatch" style={{ background: "var(--sleep)" }} />
            睡眠
          </div>
          <div className="legend-sub">目标 {minutesToClock(bedtime)}</div>
        </div>
      </div>
    </section>
  );
}
