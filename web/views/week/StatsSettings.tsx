import type { CSSProperties, ReactNode } from "react";
import {
  dayDiff,
  formatDuration,
  formatHoursMinutes,
  formatMonthDay,
  formatShortDuration,
  formatWeekdayShort,
  lastSessionEnd,
  subjectKindLabels,
  subjectOf,
  useData,
  type PlannerData,
  type Term,
} from "../../planner";
import { EmptyState, ProgressBar } from "../../ui/atoms";
import { icons } from "../../ui/icons";
import { useUIContext } from "../../ui/ui-context";
import { SettingsTiles } from "../settings";
import { CompletionRing, MiniRing, SubjectDonut } from "./StatsCharts";
import { barHeight, weekPercent, weekStats, type WeekStats } from "./stats";
import { useCountUp } from "./useCountUp";

/** Pixels of the bar area below a track, and a track's height. */
const barBase = 26;
const trackHeight = 140;
const fallbackColor = "#5E5CE6";

const order = (i: number) => ({ "--i": i }) as CSSProperties;

function Card({
  className,
  index,
  children,
}: {
  className: string;
  index: number;
  children: ReactNode;
}) {
  return (
    <section className={`card ${className} reveal lift`} style={order(index)}>
      {children}
    </section>
  );
}

function WeekFocusCard({ stats }: { stats: WeekStats }) {
  const shown = useCountUp(stats.weekMinutes);
  return (
    <Card className="week-focus" index={0}>
      <div className="week-focus-head">
        <div>
          <div className="label">本周专注</div>
          <div className="big-number">
            {formatHoursMinutes(shown)}
            <small> / {formatHoursMinutes(stats.weekGoal)}</small>
          </div>
        </div>
        <div className="pct">{weekPercent(stats.weekMinutes, stats.weekGoal)}%</div>
      </div>
      <div className="week-bars">
        <div
          className="goal-line"
          style={{ bottom: barBase + (stats.goal / stats.barScale) * trackHeight }}
        >
          <span>目标 {formatHoursMinutes(stats.goal)}</span>
        </div>
        {stats.days.map((day, i) => {
          const minutes = stats.dayMinutes[i];
          return (
            <div
              key={day}
              className={day === stats.today ? "week-bar is-today" : "week-bar"}
              title={`${formatWeekdayShort(day)} ${formatDuration(minutes)}`}
            >
              <div className="week-bar-track">
                <div
                  className="week-bar-fill grow-y"
                  style={{
                    height: `${barHeight(minutes, stats.barScale)}%`,
                    animationDelay: `${150 + 60 * i}ms`,
                  }}
                >
                  {minutes > 0 ? <span>{formatShortDuration(minutes)}</span> : null}
                </div>
              </div>
              <span>{formatWeekdayShort(day)}</span>
            </div>
          );
        })}
      </div>
    </Card>
  );
}

function CompletionCard({ stats }: { stats: WeekStats }) {
  const shown = useCountUp(stats.completion * 100);
  return (
    <Card className="ring-card" index={1}>
      <div className="label">本周计划完成</div>
      <CompletionRing completion={stats.completion}>
        <strong>{Math.round(shown)}%</strong>
        <span>
          {stats.donePlans} / {stats.plans} 项
        </span>
      </CompletionRing>
      <div className="ring-facts">
        <div>
          <b>{stats.lessons}</b> 节课
        </div>
        <div>
          <b>{formatShortDuration(stats.weekMinutes)}</b> 专注
        </div>
        <div>
          <b>{stats.plans - stats.donePlans}</b> 项待做
        </div>
      </div>
    </Card>
  );
}

function AddButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="btn-text" onClick={onClick}>
      {icons.plus(12)} 添加
    </button>
  );
}

/** "还没开始", days left alone once that is 3 or more, else the kind's label. */
function subjectNote(data: PlannerData, subjectId: string, kind: "course" | "hobby", now: number) {
  const last = lastSessionEnd(data, subjectId);
  if (last === null) return { text: "还没开始", warn: false };
  const days = dayDiff(now, last);
  if (days >= 3) return { text: `${days} 天没碰`, warn: true };
  return { text: subjectKindLabels[kind], warn: false };
}

function SubjectsCard({ data, stats }: { data: PlannerData; stats: WeekStats }) {
  const { now, openEditor } = useUIContext();
  return (
    <Card className="week-card" index={2}>
      <div className="section-head">
        <h3>课程与爱好</h3>
        <AddButton onClick={() => openEditor({ kind: "subject" })} />
      </div>
      {stats.subjects.length === 0 ? (
        <EmptyState title="还没有课程" subtitle="加上你的课和爱好，时间花在哪里就一目了然。" />
      ) : (
        <div className="share">
          <SubjectDonut
            values={stats.subjects.map((s) => ({ color: s.subject.color, minutes: s.minutes }))}
            total={stats.weekMinutes}
          />
          <div className="share-list">
            {stats.subjects.map(({ subject, minutes }, i) => {
              const note = subjectNote(data, subject.id, subject.kind, now);
              return (
                <button
                  key={subject.id}
                  type="button"
                  className="subject-row"
                  style={order(i)}
                  onClick={() => openEditor({ kind: "subject", subject })}
                >
                  <span className="legend-swatch" style={{ background: subject.color }} />
                  <span className="subject-main">
                    <span className="subject-line">
                      <strong>{subject.name}</strong>
                      <span className={note.warn ? "subject-note is-warn" : "subject-note"}>
                        {note.text}
                      </span>
                      <span className="subject-minutes">{formatShortDuration(minutes)}</span>
                    </span>
                    <ProgressBar value={minutes / stats.subjectScale} color={subject.color} />
                  </span>
                </button>
              );
            })}
          </div>
        </div>
      )}
    </Card>
  );
}

function QuizzesCard({ data, stats }: { data: PlannerData; stats: WeekStats }) {
  const { now, openEditor } = useUIContext();
  return (
    <Card className="week-card" index={3}>
      <div className="section-head">
        <h3>小测</h3>
        <AddButton onClick={() => openEditor({ kind: "quiz" })} />
      </div>
      {stats.quizzes.length === 0 ? (
        <EmptyState title="近期没有小测" subtitle="有考试安排时加进来，今天页会倒计时。" />
      ) : (
        <div className="timeline">
          {stats.quizzes.map((quiz, i) => {
            const color = subjectOf(data, quiz.subjectId)?.color ?? fallbackColor;
            const days = dayDiff(quiz.date, now);
            return (
              <button
                key={quiz.id}
                type="button"
                className="tl-row"
                style={{ "--i": i, "--c": color } as CSSProperties}
                onClick={() => openEditor({ kind: "quiz", quiz })}
              >
                <span className="tl-date">
                  <strong>{formatMonthDay(quiz.date)}</strong>
                  <span>{formatWeekdayShort(quiz.date)}</span>
                </span>
                <span className="tl-dot" />
                <span className="tl-main">
                  <strong>{quiz.title}</strong>
                  <span className={days <= 3 ? "tl-badge is-soon" : "tl-badge"}>
                    {days <= 0 ? "今天" : `${days} 天后`}
                  </span>
                </span>
                <MiniRing readiness={quiz.readiness} color={color} />
              </button>
            );
          })}
        </div>
      )}
    </Card>
  );
}

/** The week page's second view: how the current week went, then the settings. */
export function StatsSettings({ onEditTerm }: { onEditTerm: (term: Term | null) => void }) {
  const data = useData();
  const { now } = useUIContext();
  const stats = weekStats(data, now);
  return (
    <div className="stats">
      {/* The cards' own headings sit under this one, as the settings' tiles sit under 设置. */}
      <h2 className="sr-only">本周统计</h2>
      <div className="stats-row stats-row-top">
        <WeekFocusCard stats={stats} />
        <CompletionCard stats={stats} />
      </div>
      <div className="stats-row stats-row-mid">
        <SubjectsCard data={data} stats={stats} />
        <QuizzesCard data={data} stats={stats} />
      </div>
      <h2 className="stats-title reveal" style={order(4)}>
        设置
      </h2>
      <SettingsTiles onEditTerm={onEditTerm} />
    </div>
  );
}
