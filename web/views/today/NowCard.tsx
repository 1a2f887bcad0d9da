import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import type { CSSProperties } from "react";
import {
  formatClock,
  formatDuration,
  itemColor,
  itemEnd,
  itemKindLabels,
  plannerActions,
  type Item,
  type PlannerData,
} from "../../planner";
import { PopupMenu } from "../../ui/atoms";
import { icons } from "../../ui/icons";
import { useUIContext } from "../../ui/ui-context";
import { nowStatus, subjectLabel } from "./model";

export interface NowCardProps {
  data: PlannerData;
  item: Item | null;
  now: number;
  focusMinutes: number;
  hasItems: boolean;
}

export function NowCard({ data, item, now, focusMinutes, hasItems }: NowCardProps) {
  const { openEditor, startFocus } = useUIContext();

  if (!item) {
    return (
      <section className="card now-card" aria-label="现在">
        <h2 className="now-title">{hasItems ? "今天的安排都完成了" : "今天还是空白"}</h2>
        <p className="now-sub">
          {hasItems
            ? `专注了 ${formatDuration(focusMinutes)}，可以休息了。`
            : "从一件 25 分钟的小事开始。"}
        </p>
        <div className="now-actions">
          <span />
          <button
            type="button"
            className="btn-primary"
            onClick={() => openEditor({ kind: "plan" })}
          >
            {icons.plus(14)} 加一件事
          </button>
        </div>
      </section>
    );
  }

  const status = nowStatus(item, now);
  const chipStyle = { "--chip": itemColor(data, item) } as CSSProperties;

  const postpone = (minutes: number) => {
    plannerActions.postpone(item.id, minutes);
    announce(resultText.postponed(item.title, minutes));
  };

  return (
    <section className="card now-card" aria-label="现在">
      <div className="now-top">
        <span className={status.late ? "now-status is-late" : "now-status"}>
          <span className="pulse" />
          {status.text}
        </span>
        <span className="now-range">
          {formatClock(item.start)} – {formatClock(itemEnd(item))}
        </span>
        <PopupMenu label="更多操作">
          <button type="button" onClick={() => postpone(15)}>
            推迟 15 分钟
          </button>
          <button type="button" onClick={() => postpone(60)}>
            推迟 1 小时
          </button>
          <button
            type="button"
            onClick={() => {
              plannerActions.toTomorrow(item.id);
              announce(resultText.tomorrow(item.title));
            }}
          >
            挪到明天
          </button>
          <hr />
          <button type="button" onClick={() => openEditor({ kind: "plan", item })}>
            编辑…
          </button>
        </PopupMenu>
      </div>
      <h2 className="now-title">{item.title}</h2>
      <p className="now-sub">{item.note || itemKindLabels[item.kind]}</p>
      <div className="now-actions">
        <span className="chip" style={chipStyle}>
          <span className="dot" />
          {subjectLabel(data, item)}
        </span>
        {item.kind === "focus" ? (
          <button type="button" className="btn-primary" onClick={() => startFocus(item.id)}>
            {icons.play(13)} 开始专注 {item.duration} 分钟
          </button>
        ) : (
          <button
            type="button"
            className="btn-primary"
            onClick={() => {
              plannerActions.toggleDone(item.id);
              announce(resultText.done(item.title, !item.done));
            }}
          >
            {icons.check(13)} 标记完成
          </button>
        )}
      </div>
    </section>
  );
}
