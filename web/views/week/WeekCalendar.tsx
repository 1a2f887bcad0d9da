import { useLayoutEffect, useRef, useState, type CSSProperties } from "react";
import {
  addDays,
  formatClock,
  formatMonthDay,
  formatWeekdayShort,
  isLessonId,
  itemEnd,
  pad2,
  startOfDay,
  weekStart,
  type Item,
  type PlannerData,
} from "../../planner";
import { icons } from "../../ui/icons";
import { useUIContext } from "../../ui/ui-context";
import {
  blockColor,
  blockGeometry,
  blockTitle,
  endHour,
  firstHour,
  gridHeight,
  hourHeight,
  initialScrollTop,
  itemsBetween,
  layoutLanes,
  nowLineTop,
  timeLineMinHeight,
  twoLineTitleMinHeight,
  weekFigures,
  weekSpan,
  type LaidOutBlock,
} from "./calendar";

const hourMarks = Array.from({ length: endHour - firstHour }, (_, k) => k);

function timeRange(item: Item): string {
  return `${formatClock(item.start)}–${formatClock(itemEnd(item))}`;
}

function Block({
  data,
  block,
  now,
  onOpen,
}: {
  data: PlannerData;
  block: LaidOutBlock;
  now: number;
  onOpen: (item: Item) => void;
}) {
  const { item } = block;
  const geometry = blockGeometry(block);
  const lesson = isLessonId(item.id);
  const showsTime = geometry.height > timeLineMinHeight;
  const classes = [
    "wk-block",
    `kind-${item.kind}`,
    // Only the title: thinner padding, so that its one line fits the block.
    showsTime ? null : "is-short",
    // A block in a shared slot, or one too low for two title lines above its time,
    // shows one title line that ends in an ellipsis.
    block.lanes > 1 || geometry.height < twoLineTitleMinHeight ? "is-compact" : null,
    item.done ? "is-done" : null,
    itemEnd(item) < now ? "is-past" : null,
  ]
    .filter(Boolean)
    .join(" ");
  const tooltip = [item.title, timeRange(item), item.note || null].filter(Boolean).join("\n");
  const style = {
    top: geometry.top,
    height: geometry.height,
    left: `calc(${geometry.leftPercent}% + 2px)`,
    width: `calc(${geometry.widthPercent}% - 4px)`,
    "--c": blockColor(data, item),
  } as CSSProperties;

  return (
    <button
      type="button"
      className={classes}
      style={style}
      title={tooltip}
      onClick={() => onOpen(item)}
    >
      <span className="wk-block-title">{blockTitle(data, item)}</span>
      {showsTime ? (
        <span className="wk-block-time">
          {lesson ? "上课 · " : ""}
          {timeRange(item)}
        </span>
      ) : null}
    </button>
  );
}

/** One week of planned items on a time grid, a column per day. */
export function WeekCalendar({ data }: { data: PlannerData }) {
  const { now, openEditor } = useUIContext();
  const [shown, setShown] = useState(() => weekStart(now));
  const scrollRef = useRef<HTMLDivElement>(null);

  useLayoutEffect(() => {
    if (scrollRef.current) scrollRef.current.scrollTop = initialScrollTop;
  }, []);

  const week = weekSpan(shown);
  const figures = weekFigures(data, week);
  const today = startOfDay(now);
  const openItem = (item: Item) => openEditor({ kind: "plan", item });

  return (
    <div className="card wk">
      <div className="wk-head">
        <div>
          <h2>
            {new Date(week.start).getFullYear()}年 {formatMonthDay(week.start)} –{" "}
            {formatMonthDay(week.days[6])}
          </h2>
          <p>
            {figures.term ? `${figures.term.name} · ` : ""}
            {figures.lessons} 节课 · 计划专注 {figures.focusHours} 小时
          </p>
        </div>
        <div className="wk-nav">
          <button type="button" className="btn-secondary" onClick={() => setShown(weekStart(now))}>
            本周
          </button>
          <button
            type="button"
            className="icon-btn"
            aria-label="上一周"
            title="上一周"
            onClick={() => setShown((s) => addDays(s, -7))}
          >
            ‹
          </button>
          <button
            type="button"
            className="icon-btn"
            aria-label="下一周"
            title="下一周"
            onClick={() => setShown((s) => addDays(s, 7))}
          >
            ›
          </button>
          <button
            type="button"
            className="round-btn"
            aria-label="新建"
            title="新建"
            onClick={() => openEditor({ kind: "plan" })}
          >
            {icons.plus(14)}
          </button>
        </div>
      </div>

      <div className="wk-days">
        <span />
        {week.days.map((day) => (
          <div key={day} className={day === today ? "wk-day is-today" : "wk-day"}>
            <span>{formatWeekdayShort(day)}</span>
            <b>{new Date(day).getDate()}</b>
          </div>
        ))}
      </div>

      {/* A Tab stop of its own, so the hours scroll by keyboard even in a week with no blocks. */}
      <div className="wk-scroll" ref={scrollRef} tabIndex={0} role="region" aria-label="一周日程">
        <div className="wk-grid" style={{ height: gridHeight }}>
          <div className="wk-hours">
            {hourMarks.map((k) => (
              <span key={k} style={{ top: k * hourHeight }}>
                {pad2(firstHour + k)}:00
              </span>
            ))}
          </div>
          {week.days.map((day, index) => {
            const isToday = day === today;
            const next = index < 6 ? week.days[index + 1] : week.end;
            const blocks = layoutLanes(itemsBetween(data.items, day, next));
            const nowTop = isToday ? nowLineTop(now) : null;
            return (
              <div
                key={day}
                className={isToday ? "wk-col is-today" : "wk-col"}
                data-day={formatMonthDay(day)}
              >
                {hourMarks.map((k) => (
                  <span key={k} className="wk-line" style={{ top: k * hourHeight }} />
                ))}
                {blocks.map((block) => (
                  <Block
                    key={block.item.id}
                    data={data}
                    block={block}
                    now={now}
                    onOpen={openItem}
                  />
                ))}
                {nowTop !== null ? <span className="wk-now" style={{ top: nowTop }} /> : null}
              </div>
            );
          })}
        </div>
      </div>
    </div>
  );
}
