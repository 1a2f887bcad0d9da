// The figures of the statistics view, computed afresh from the document on every render.
import {
  addDays,
  isLessonId,
  minuteMs,
  startOfDay,
  weekStart,
  type PlannerData,
  type Quiz,
  type Session,
  type Subject,
} from "../../planner";

export interface SubjectShare {
  subject: Subject;
  minutes: number;
}

export interface WeekStats {
  /** Local midnight of the current week's Monday. */
  start: number;
  /** Seven day starts, Monday first. */
  days: number[];
  today: number;
  dayMinutes: number[];
  weekMinutes: number;
  goal: number;
  weekGoal: number;
  barScale: number;
  plans: number;
  donePlans: number;
  /** 0 to 1; 0 without plans. */
  completion: number;
  lessons: number;
  subjects: SubjectShare[];
  subjectScale: number;
  quizzes: Quiz[];
}

/** Length of the sessions summed first, then rounded. */
export function sessionMinutes(sessions: readonly Session[]): number {
  let ms = 0;
  for (const s of sessions) ms += s.end - s.start;
  return Math.round(ms / minuteMs);
}

/** Stable sort by a numeric key: equal keys keep the document's order. */
function sortedBy<T>(list: readonly T[], key: (value: T) => number): T[] {
  return list
    .map((value, index) => ({ value, index }))
    .sort((a, b) => key(a.value) - key(b.value) || a.index - b.index)
    .map((entry) => entry.value);
}

/** The current week's figures: the week that holds `now`, not the one a calendar shows. */
export function weekStats(data: PlannerData, now: number): WeekStats {
  const start = weekStart(now);
  const days = Array.from({ length: 7 }, (_, i) => addDays(start, i));
  const end = addDays(start, 7);
  const today = startOfDay(now);
  const inWeek = (t: number) => t >= start && t < end;

  const weekSessions = data.sessions.filter((s) => inWeek(s.start));
  // A session that runs past midnight counts wholly for the day it starts.
  const dayMinutes = days.map((day, i) => {
    const next = i < 6 ? days[i + 1] : end;
    return sessionMinutes(weekSessions.filter((s) => s.start >= day && s.start < next));
  });
  const weekMinutes = dayMinutes.reduce((sum, m) => sum + m, 0);
  const goal = data.settings.goal;

  const weekItems = data.items.filter((item) => inWeek(item.start));
  const planItems = weekItems.filter((item) => !isLessonId(item.id));
  const donePlans = planItems.filter((item) => item.done).length;

  const subjects = sortedBy(data.subjects, (s) => s.order).map((subject) => ({
    subject,
    minutes: sessionMinutes(weekSessions.filter((s) => s.subjectId === subject.id)),
  }));

  return {
    start,
    days,
    today,
    dayMinutes,
    weekMinutes,
    goal,
    weekGoal: goal * 7,
    barScale: Math.max(goal, ...dayMinutes, 1),
    plans: planItems.length,
    donePlans,
    completion: planItems.length > 0 ? donePlans / planItems.length : 0,
    lessons: weekItems.length - planItems.length,
    subjects,
    subjectScale: Math.max(1, ...subjects.map((s) => s.minutes)),
    quizzes: sortedBy(
      data.quizzes.filter((q) => q.date >= today),
      (q) => q.date,
    ),
  };
}

/** Week minutes against the week goal, in whole percent; a goal below 1 counts as 1. */
export function weekPercent(weekMinutes: number, weekGoal: number): number {
  return Math.round((weekMinutes / Math.max(1, weekGoal)) * 100);
}

/** Height of a day's bar fill, in percent of its track. */
export function barHeight(minutes: number, scale: number): number {
  return minutes > 0 ? Math.max(4, (minutes / scale) * 100) : 0;
}

export interface DonutArc {
  color: string;
  index: number;
  /** Dash length and the offset where the arc begins, both on a path length of 100. */
  dash: number;
  offset: number;
}

/** Arcs that follow each other clockwise from the top, thin gaps between them. */
export function donutArcs(
  values: readonly { color: string; minutes: number }[],
  total: number,
): DonutArc[] {
  if (!(total > 0)) return [];
  const shown = values.filter((v) => v.minutes > 0);
  const gap = shown.length > 1 ? 0.8 : 0;
  // Subject minutes are rounded per subject and the total per day, so the values may add up to
  // a little more than the total: the circle then holds their sum, never more than 100.
  const whole = Math.max(
    total,
    shown.reduce((sum, v) => sum + v.minutes, 0),
  );
  const arcs: DonutArc[] = [];
  let offset = 0;
  values.forEach((v, index) => {
    if (!(v.minutes > 0)) return;
    const share = (v.minutes / whole) * 100;
    const dash = Math.min(100, Math.max(0.1, share - gap));
    arcs.push({ color: v.color, index, dash, offset });
    offset += share;
  });
  return arcs;
}
