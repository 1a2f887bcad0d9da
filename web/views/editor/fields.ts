// Pure helpers behind the editor fields: defaults, limits and input parsing.
import { atMinuteOfDay, localDate, minuteOfDay, subjectOf, subjectPalette } from "../../planner";
import type { PlannerData, Subject } from "../../planner";
import { readDateText, readDateTimeText } from "../../ui/DateField";

export const minDuration = 5;
export const maxDuration = 480;
export const durationChips = [15, 25, 45, 60, 90] as const;
export const prefillLimit = 40;

/** The first full or half hour at or after the clock time of `t`, seconds ignored. */
export function nextHalfHour(t: number): number {
  const minutes = minuteOfDay(t);
  return atMinuteOfDay(t, Math.ceil(minutes / 30) * 30);
}

/**
 * The minutes typed into the duration field, as whole minutes within 5..480.
 * Empty or unreadable text gives the minimum.
 */
export function clampDuration(text: string | number): number {
  const value = typeof text === "number" ? text : text.trim() === "" ? NaN : Number(text);
  if (!Number.isFinite(value)) return minDuration;
  return Math.min(maxDuration, Math.max(minDuration, Math.round(value)));
}

/**
 * The first `limit` UTF-16 code units of `text`, one fewer when the cut
 * would leave the first half of a surrogate pair on its own.
 */
export function cutPrefill(text: string, limit = prefillLimit): string {
  if (text.length <= limit) return text;
  const last = text.charCodeAt(limit - 1);
  const end = last >= 0xd800 && last <= 0xdbff ? limit - 1 : limit;
  return text.slice(0, end);
}

/** A date-time input's value ("2025-03-04T09:05") as a local instant, or null unless whole. */
export function parseDateTimeInput(value: string): number | null {
  const parts = readDateTimeText(value);
  if (!parts) return null;
  return localDate(
    parts.year,
    parts.month - 1,
    parts.day,
    parts.hours * 60 + parts.minutes,
  ).getTime();
}

/** A date input's value ("2025-03-04") as 09:00 local time of that day, or null unless whole. */
export function parseDateInput(value: string): number | null {
  const parts = readDateText(value);
  if (!parts) return null;
  return atMinuteOfDay(localDate(parts.year, parts.month - 1, parts.day).getTime(), 540);
}

/** The first palette colour no subject has yet, else the palette's first. */
export function defaultSubjectColor(subjects: readonly Subject[]): string {
  const used = new Set(subjects.map((s) => s.color.toUpperCase()));
  return subjectPalette.find((c) => !used.has(c.toUpperCase())) ?? subjectPalette[0];
}

/** One more than the largest order among the subjects, 0 when there are none. */
export function nextSubjectOrder(subjects: readonly Subject[]): number {
  let largest: number | null = null;
  for (const s of subjects) {
    if (Number.isFinite(s.order) && (largest === null || s.order > largest)) largest = s.order;
  }
  return largest === null ? 0 : largest + 1;
}

/** A quiz's saved title: the trimmed name, else the subject's name and "小测". */
export function quizTitle(data: PlannerData, name: string, subjectId: string | null): string {
  const trimmed = name.trim();
  if (trimmed) return trimmed;
  return (subjectOf(data, subjectId)?.name ?? "") + "小测";
}

const endFormat = new Intl.DateTimeFormat("zh-CN", { hour: "2-digit", minute: "2-digit" });

/** The clock text of an item's end in the plan editor's hint (10:25). */
export function formatEndClock(t: number): string {
  return endFormat.format(t);
}
