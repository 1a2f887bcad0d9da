// Layout math of the week calendar: which items fall in a week, the week's
// head figures, and where each block sits on the time grid.
import {
  formatOneDecimal,
  addDays,
  atMinuteOfDay,
  isLessonId,
  itemColor,
  itemEnd,
  minuteOfDay,
  parseDate,
  subjectOf,
  type Item,
  type PlannerData,
  type Term,
} from "../../planner";

/** Pixels per hour. */
export const hourHeight = 46;
export const firstHour = 7;
export const endHour = 24;
export const gridHeight = (endHour - firstHour) * hourHeight;
/** Where the scroll box starts: 08:00 sits 8 pixels below its top edge. */
export const initialScrollTop = (8 - firstHour) * hourHeight - 8;
/** A block this high or lower shows only its title. */
export const timeLineMinHeight = 34;
/** A block at least this high has room for two title lines above its time line. */
export const twoLineTitleMinHeight = 54;

export interface WeekSpan {
  start: number;
  /** The seven local midnights, Monday first. */
  days: number[];
  /** The next Monday's midnight; the week runs up to it, exclusive. */
  end: number;
}

export function weekSpan(start: number): WeekSpan {
  const days = Array.from({ length: 7 }, (_, i) => addDays(start, i));
  return { start, days, end: addDays(start, 7) };
}

export function inRange(t: number, from: number, to: number): boolean {
  return t >= from && t < to;
}

/** Items starting in [from, to), earliest first; equal starts keep document order. */
export function itemsBetween(items: readonly Item[], from: number, to: number): Item[] {
  // Array.prototype.sort is stable, which keeps the document's order for ties.
  return items.filter((i) => inRange(i.start, from, to)).sort((a, b) => a.start - b.start);
}

/** The first term, in document order, whose span overlaps the week. */
export function termOfWeek(terms: readonly Term[], week: WeekSpan): Term | undefined {
  return terms.find((term) => {
    const first = parseDate(term.startDate);
    const last = parseDate(term.endDate);
    if (first === null || last === null) return false;
    // A term runs to 23:59 of its last day.
    return first < week.end && atMinuteOfDay(last, 23 * 60 + 59) >= week.start;
  });
}

/** A number rounded to one decimal, without a trailing zero. */
export interface WeekFigures {
  term: Term | undefined;
  lessons: number;
  /** Planned focus hours, rounded to one decimal. */
  focusHours: string;
}

export function weekFigures(data: PlannerData, week: WeekSpan): WeekFigures {
  const items = data.items.filter((i) => inRange(i.start, week.start, week.end));
  const lessons = items.filter((i) => isLessonId(i.id)).length;
  const focusMinutes = items
    .filter((i) => i.kind === "focus")
    .reduce((sum, i) => sum + i.duration, 0);
  return {
    term: termOfWeek(data.terms, week),
    lessons,
    focusHours: formatOneDecimal(focusMinutes / 60),
  };
}

export interface LaidOutBlock {
  item: Item;
  lane: number;
  /** Lanes of the block's cluster, at least 1. */
  lanes: number;
}

/**
 * Gives each of one day's items (sorted by start) a lane. Overlapping items
 * form a cluster that shares the column; a lane is reused once its last item
 * has ended, and items that only touch fall into separate clusters.
 */
export function layoutLanes(items: readonly Item[]): LaidOutBlock[] {
  const result: LaidOutBlock[] = [];
  let cluster: LaidOutBlock[] = [];
  let clusterEnd = 0;

  const close = () => {
    const lanes = cluster.reduce((most, b) => Math.max(most, b.lane + 1), 1);
    for (const block of cluster) block.lanes = lanes;
    cluster = [];
  };

  for (const item of items) {
    if (cluster.length > 0 && item.start >= clusterEnd) close();
    const held = new Set(cluster.filter((b) => itemEnd(b.item) > item.start).map((b) => b.lane));
    let lane = 0;
    while (held.has(lane)) lane += 1;
    const block: LaidOutBlock = { item, lane, lanes: 1 };
    cluster.push(block);
    result.push(block);
    clusterEnd = Math.max(clusterEnd, itemEnd(item));
  }
  close();
  return result;
}

export interface BlockGeometry {
  /** Pixels from the grid's top; negative before 07:00. */
  top: number;
  height: number;
  /** Percent of the column width, before the 2-pixel inset. */
  leftPercent: number;
  widthPercent: number;
}

export function blockGeometry({ item, lane, lanes }: LaidOutBlock): BlockGeometry {
  return {
    top: ((minuteOfDay(item.start) - firstHour * 60) / 60) * hourHeight,
    height: Math.max(18, (item.duration / 60) * hourHeight - 2),
    leftPercent: (lane / lanes) * 100,
    widthPercent: 100 / lanes,
  };
}

/** Pixels from the grid's top of the now line, or null before 07:00. */
export function nowLineTop(now: number): number | null {
  const minute = minuteOfDay(now);
  if (minute < firstHour * 60) return null;
  return ((minute - firstHour * 60) / 60) * hourHeight;
}

/** A lesson with an existing subject takes the subject's colour; the rest `itemColor`. */
export function blockColor(data: PlannerData, item: Item): string {
  if (item.kind === "lesson") {
    const subject = subjectOf(data, item.subjectId);
    if (subject) return subject.color;
  }
  return itemColor(data, item);
}

/** The block's bold line: a generated lesson shows its subject's name when it has one. */
export function blockTitle(data: PlannerData, item: Item): string {
  if (isLessonId(item.id)) {
    const subject = subjectOf(data, item.subjectId);
    if (subject) return subject.name;
  }
  return item.title;
}
