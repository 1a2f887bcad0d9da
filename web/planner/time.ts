// Calendar arithmetic in the local time zone and the interface's clock, duration and date texts.

export const minuteMs = 60_000;
const dayMs = 86_400_000;

// Made once: building Intl formatters is far slower than using them.
const weekdayLong = new Intl.DateTimeFormat("zh-CN", { weekday: "long" });
const weekdayShort = new Intl.DateTimeFormat("zh-CN", { weekday: "short" });
const relative = new Intl.RelativeTimeFormat("zh-CN", { numeric: "auto" });

export function pad2(n: number): string {
  return String(n).padStart(2, "0");
}

/**
 * A local date from its parts, at `minutes` past its midnight, built without Date's 1900 offset
 * for two-digit years; overflowing months and days carry over as the calendar does.
 */
export function localDate(year: number, monthIndex: number, day: number, minutes = 0): Date {
  const d = new Date(2000, 0, 1);
  d.setFullYear(year, monthIndex, day);
  d.setHours(0, minutes, 0, 0);
  return d;
}

/** Local midnight of the day holding the instant. */
export function startOfDay(t: number): number {
  const d = new Date(t);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

/** Same wall-clock time `days` calendar days later (23 or 25 hours across a DST change). */
export function addDays(t: number, days: number): number {
  const d = new Date(t);
  d.setDate(d.getDate() + days);
  return d.getTime();
}

/** The instant's day at the given wall-clock minutes; 1440 is the next midnight. */
export function atMinuteOfDay(t: number, minutes: number): number {
  const d = new Date(t);
  d.setHours(0, minutes, 0, 0);
  return d.getTime();
}

export function minuteOfDay(t: number): number {
  const d = new Date(t);
  return d.getHours() * 60 + d.getMinutes();
}

/** Calendar days from b's day to a's day. */
export function dayDiff(a: number, b: number): number {
  return Math.round((startOfDay(a) - startOfDay(b)) / dayMs);
}

/** Local Monday 00:00 of the week holding the instant. */
export function weekStart(t: number): number {
  const day = startOfDay(t);
  const weekday = new Date(day).getDay();
  return addDays(day, -((weekday + 6) % 7));
}

export function formatClock(t: number): string {
  const d = new Date(t);
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

function wholeMinutes(minutes: number): number {
  return Math.max(0, Math.round(minutes));
}

export function formatHoursMinutes(minutes: number): string {
  const m = wholeMinutes(minutes);
  return `${Math.floor(m / 60)}:${pad2(m % 60)}`;
}

export function formatDuration(minutes: number): string {
  const m = wholeMinutes(minutes);
  if (m < 60) return `${m} 分钟`;
  const h = Math.floor(m / 60);
  const rest = m % 60;
  return rest === 0 ? `${h} 小时` : `${h} 小时 ${rest} 分`;
}

export function formatShortDuration(minutes: number): string {
  const m = wholeMinutes(minutes);
  if (m < 60) return `${m}m`;
  const h = Math.floor(m / 60);
  const rest = m % 60;
  return rest === 0 ? `${h}h` : `${h}h ${rest}m`;
}

const numerals = ["零", "一", "两", "三", "四", "五", "六", "七", "八", "九", "十"];

/** Counting words for 0 to 10 (2 is 两); other numbers as digits. */
export function chineseNumeral(n: number): string {
  return Number.isInteger(n) && n >= 0 && n <= 10 ? numerals[n] : String(n);
}

export function formatMonthDay(t: number): string {
  const d = new Date(t);
  return `${d.getMonth() + 1}月${d.getDate()}日`;
}

export function formatWeekdayDate(t: number): string {
  return `${weekdayLong.format(t)} · ${formatMonthDay(t)}`;
}

export function formatWeekdayShort(t: number): string {
  return weekdayShort.format(t);
}

export function formatRelativeTime(t: number, now: number = Date.now()): string {
  const seconds = (t - now) / 1000;
  const size = Math.abs(seconds);
  if (size < 60) return "刚刚";
  if (size < 3600) return relative.format(Math.round(seconds / 60), "minute");
  if (size < 86_400) return relative.format(Math.round(seconds / 3600), "hour");
  return relative.format(Math.round(seconds / 86_400), "day");
}

/** A date input's value; the year has four digits (year 2 is 0002), as the field reads it. */
export function toDateInput(t: number): string {
  const d = new Date(t);
  const year = d.getFullYear();
  const digits = String(Math.abs(year)).padStart(4, "0");
  return `${year < 0 ? "-" : ""}${digits}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

export function toDateTimeInput(t: number): string {
  const d = new Date(t);
  return `${toDateInput(t)}T${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

/** Minutes after midnight as a time input's value; wraps at 24 hours. */
export function minutesToClock(minutes: number): string {
  const m = Math.floor(minutes);
  return `${pad2(Math.floor(m / 60) % 24)}:${pad2(m % 60)}`;
}

/**
 * "HH:MM" to minutes; a missing or unreadable piece counts 0, nothing is range-limited. One of the
 * calendar helpers' set beside minutesToClock; the time fields read their text through
 * ui/TimeInput.tsx, so only its tests call it here.
 */
export function clockToMinutes(text: string): number {
  const [hours, minutes] = text.split(":");
  const read = (piece: string | undefined) => {
    const n = piece === undefined ? NaN : Number.parseInt(piece, 10);
    return Number.isNaN(n) ? 0 : n;
  };
  return read(hours) * 60 + read(minutes);
}

/** A figure with one decimal, without a trailing zero (1.2, 2, 0.5). */
export function formatOneDecimal(value: number): string {
  // Snap away binary noise first: 69 minutes are 1.15 hours, and 1.15 * 10 is 11.4999…
  return String(Math.round(Number((value * 10).toPrecision(12))) / 10);
}
