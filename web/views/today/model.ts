import {
  addDays,
  chineseNumeral,
  dayDiff,
  formatClock,
  isCompleted,
  itemColor,
  itemEnd,
  itemKindLabels,
  lastSessionEnd,
  minuteMs,
  minuteOfDay,
  startOfDay,
  subjectOf,
  weekStart,
  type Item,
  type PlannerData,
  type Quiz,
  type Session,
} from "../../planner";
import { shortcutModifier } from "../../ui/platform";

/** One band on the 24-hour dial. `start` is a minute of the day; `end` may pass 1440. */
export interface DialArc {
  key: string;
  start: number;
  end: number;
  color: string;
  opacity: number;
  glow: boolean;
}

/** Everything the Today page shows, derived from the document and the clock. */
export interface TodayModel {
  now: number;
  today: Item[];
  current: Item | null;
  upNext: Item[];
  done: Item[];
  remaining: number;
  focusMinutes: number;
  quizzes: Quiz[];
  arcs: DialArc[];
  headline: [string, string];
  sleepHours: number;
}

export const sleepArcColor = "#3A3A8C";
/** The glowing colour of the running focus item when its subject is gone. */
export const currentFallbackColor = "#7D7BFF";

/** Minutes of the sessions that start in [from, to), rounded after summing. */
export function sessionMinutes(
  sessions: readonly Session[],
  from: number,
  to: number,
  subjectId?: string,
): number {
  let ms = 0;
  for (const s of sessions) {
    if (s.start < from || s.start >= to) continue;
    if (subjectId !== undefined && s.subjectId !== subjectId) continue;
    ms += s.end - s.start;
  }
  return Math.round(ms / minuteMs);
}

/** Planned hours of sleep; bedtime equal to wake means a full day. */
export function sleepHoursOf(bedtime: number, wake: number): number {
  let minutes = wake - bedtime;
  if (minutes <= 0) minutes += 1440;
  return minutes / 60;
}

/** One decimal, halves up, no trailing zero: 8, 8.5. */
export function todayModel(
  data: PlannerData,
  now: number,
  modifier: string = shortcutModifier,
): TodayModel {
  const dayStart = startOfDay(now);
  const dayEnd = addDays(dayStart, 1);

  // Array.prototype.sort is stable, so equal starts keep document order.
  const today = data.items
    .filter((item) => item.start >= dayStart && item.start < dayEnd)
    .sort((a, b) => a.start - b.start);
  const open = today.filter((item) => !isCompleted(item, now));
  const current = open.find((item) => itemEnd(item) > now) ?? open[0] ?? null;
  const upNext = open.filter((item) => item !== current);
  const done = today.filter((item) => isCompleted(item, now));

  const focusMinutes = sessionMinutes(data.sessions, dayStart, dayEnd);
  const quizzes = upcomingQuizzes(data, now);

  const { bedtime, wake } = data.settings;
  const arcs: DialArc[] = [
    { key: "sleep", start: bedtime, end: wake, color: sleepArcColor, opacity: 1, glow: false },
  ];
  for (const item of today) {
    const start = minuteOfDay(item.start);
    const isCurrent = item === current;
    const color =
      isCurrent && item.kind === "focus"
        ? (subjectOf(data, item.subjectId)?.color ?? currentFallbackColor)
        : itemColor(data, item);
    arcs.push({
      key: item.id,
      start,
      end: start + item.duration,
      color,
      opacity: isCurrent || isCompleted(item, now) ? 1 : 0.4,
      glow: isCurrent,
    });
  }

  let headline: [string, string];
  if (open.length === 0 && today.length === 0) {
    headline = ["今天还没有安排，", `按 ${modifier}N 加一件小事。`];
  } else if (open.length === 0) {
    headline = ["今天的事都做完了，", "早点休息。"];
  } else {
    headline = [
      `今天还剩${chineseNumeral(open.length)}件事，`,
      `先把「${current?.title ?? ""}」做完。`,
    ];
  }

  return {
    now,
    today,
    current,
    upNext,
    done,
    remaining: open.length,
    focusMinutes,
    quizzes,
    arcs,
    headline,
    sleepHours: sleepHoursOf(bedtime, wake),
  };
}

/** Quizzes dated from the start of today on, earliest first. */
export function upcomingQuizzes(data: PlannerData, now: number): Quiz[] {
  const dayStart = startOfDay(now);
  return data.quizzes.filter((q) => q.date >= dayStart).sort((a, b) => a.date - b.date);
}

/** The now card's status line for an item at `now`. */
export function nowStatus(item: Item, now: number): { text: string; late: boolean } {
  const start = item.start;
  const end = itemEnd(item);
  if (now < start) {
    const m = Math.ceil((start - now) / minuteMs);
    if (m <= 1) return { text: "马上开始", late: false };
    if (m < 60) return { text: `${m} 分钟后开始`, late: false };
    return { text: `${formatClock(start)} 开始`, late: false };
  }
  if (now < end) {
    return { text: `进行中 · 还剩 ${Math.ceil((end - now) / minuteMs)} 分钟`, late: false };
  }
  return { text: "时间过了，还没完成", late: true };
}

/** Subject name, or the kind label when the item has none. */
export function subjectLabel(data: PlannerData, item: Item): string {
  return subjectOf(data, item.subjectId)?.name ?? itemKindLabels[item.kind];
}

/** Sub-line of an up-next row, with a nudge for a hobby left alone for 3+ calendar days. */
export function upNextSubline(data: PlannerData, item: Item, now: number): string {
  const subject = subjectOf(data, item.subjectId);
  if (!subject) return itemKindLabels[item.kind];
  if (subject.kind === "hobby") {
    const last = lastSessionEnd(data, subject.id);
    if (last !== null) {
      const days = dayDiff(now, last);
      if (days >= 3) return `${subject.name} · 已经 ${days} 天没碰了`;
    }
  }
  return subject.name;
}

/** Minutes logged for a subject in the week (Monday 00:00 on) that holds `now`. */
export function weekMinutes(data: PlannerData, subjectId: string, now: number): number {
  const from = weekStart(now);
  return sessionMinutes(data.sessions, from, addDays(from, 7), subjectId);
}

/** Side of the dial for a stage's content box. */
export function dialSize(width: number, height: number): number {
  return Math.max(240, Math.min(470, width - 8, height - 8));
}
