import { describe, expect, it } from "vitest";
import {
  addDays,
  atMinuteOfDay,
  chineseNumeral,
  clockToMinutes,
  dayDiff,
  formatClock,
  formatDuration,
  formatHoursMinutes,
  formatMonthDay,
  formatRelativeTime,
  formatShortDuration,
  formatWeekdayDate,
  formatWeekdayShort,
  minuteOfDay,
  minutesToClock,
  startOfDay,
  toDateInput,
  toDateTimeInput,
  weekStart,
} from "./time";
import { at } from "../testing";

// The suite runs in Europe/Berlin: DST starts 2025-03-30, ends 2025-10-26.
const hour = 3_600_000;

describe("calendar arithmetic", () => {
  it("finds the local midnight, also on the days the clocks change", () => {
    expect(startOfDay(at(2025, 3, 30, 12, 34, 56))).toBe(at(2025, 3, 30));
    expect(startOfDay(at(2025, 10, 26, 23, 59))).toBe(at(2025, 10, 26));
    expect(startOfDay(at(2025, 3, 4))).toBe(at(2025, 3, 4));
  });

  it.each([
    [
      "back four days across spring forward",
      at(2025, 3, 31, 10),
      -4,
      at(2025, 3, 27, 10),
      95 * hour,
    ],
    ["one day over spring forward", at(2025, 3, 29, 10), 1, at(2025, 3, 30, 10), 23 * hour],
    ["one day over fall back", at(2025, 10, 25, 10), 1, at(2025, 10, 26, 10), 25 * hour],
    ["over a month end", at(2025, 1, 31, 8), 1, at(2025, 2, 1, 8), 24 * hour],
  ])("addDays %s", (_name, from, days, expected, span) => {
    const result = addDays(from, days);
    expect(result).toBe(expected);
    expect(Math.abs(result - from)).toBe(span);
  });

  it.each([
    [540, at(2025, 3, 4, 9)],
    [0, at(2025, 3, 4)],
    [1440, at(2025, 3, 5)],
    [1500, at(2025, 3, 5, 1)],
  ])("atMinuteOfDay(%i) places the wall-clock time on the instant's day", (minutes, expected) => {
    expect(atMinuteOfDay(at(2025, 3, 4, 17, 45), minutes)).toBe(expected);
  });

  it("atMinuteOfDay 1440 on a 23-hour day is the next local midnight", () => {
    const next = atMinuteOfDay(at(2025, 3, 30, 12), 1440);
    expect(next).toBe(at(2025, 3, 31));
    expect(next - at(2025, 3, 30)).toBe(23 * hour);
  });

  it("minuteOfDay drops seconds", () => {
    expect(minuteOfDay(at(2025, 3, 4, 9, 5, 59))).toBe(545);
    expect(minuteOfDay(at(2025, 10, 26, 23, 30))).toBe(1410);
  });

  it.each([
    ["23:59 yesterday to 00:01 today", at(2025, 3, 5, 0, 1), at(2025, 3, 4, 23, 59), 1],
    ["same day", at(2025, 3, 4, 23, 59), at(2025, 3, 4, 0, 0), 0],
    ["earlier day is negative", at(2025, 3, 1), at(2025, 3, 4), -3],
    ["across spring forward", at(2025, 4, 1, 12), at(2025, 3, 29, 12), 3],
    ["across fall back", at(2025, 10, 27, 1), at(2025, 10, 25, 23), 2],
  ])("dayDiff %s", (_name, a, b, expected) => {
    expect(dayDiff(a, b)).toBe(expected);
  });

  it.each([
    ["Sunday evening", at(2025, 3, 30, 21), at(2025, 3, 24)],
    ["Monday at 00:00", at(2025, 3, 24), at(2025, 3, 24)],
    ["Wednesday noon", at(2025, 3, 5, 12), at(2025, 3, 3)],
    ["Sunday after fall back", at(2025, 10, 26, 22), at(2025, 10, 20)],
    ["Monday after fall back", at(2025, 10, 27, 9), at(2025, 10, 27)],
  ])("weekStart of %s is that week's Monday midnight", (_name, t, expected) => {
    expect(weekStart(t)).toBe(expected);
  });
});

describe("texts", () => {
  it("formatClock writes two-digit 24-hour clocks", () => {
    expect(formatClock(at(2025, 3, 4, 9, 5))).toBe("09:05");
    expect(formatClock(at(2025, 3, 4, 23, 30))).toBe("23:30");
    expect(formatClock(at(2025, 3, 4))).toBe("00:00");
  });

  it.each([
    [0, "0:00", "0 分钟", "0m"],
    [-5, "0:00", "0 分钟", "0m"],
    [45, "0:45", "45 分钟", "45m"],
    [59.4, "0:59", "59 分钟", "59m"],
    [59.6, "1:00", "1 小时", "1h"],
    [90, "1:30", "1 小时 30 分", "1h 30m"],
    [120, "2:00", "2 小时", "2h"],
    [125, "2:05", "2 小时 5 分", "2h 5m"],
    [135, "2:15", "2 小时 15 分", "2h 15m"],
    [1440, "24:00", "24 小时", "24h"],
    [1500, "25:00", "25 小时", "25h"],
    [0.5, "0:01", "1 分钟", "1m"],
  ])("%d minutes read %s / %s / %s", (minutes, hm, long, short) => {
    expect(formatHoursMinutes(minutes)).toBe(hm);
    expect(formatDuration(minutes)).toBe(long);
    expect(formatShortDuration(minutes)).toBe(short);
  });

  it.each([
    [0, "零"],
    [1, "一"],
    [2, "两"],
    [3, "三"],
    [9, "九"],
    [10, "十"],
    [11, "11"],
    [-1, "-1"],
    [2.5, "2.5"],
  ])("chineseNumeral(%d) is %s", (n, text) => {
    expect(chineseNumeral(n)).toBe(text);
  });

  it("writes month and day, weekdays in zh-CN", () => {
    expect(formatMonthDay(at(2025, 3, 4))).toBe("3月4日");
    expect(formatMonthDay(at(2025, 12, 25, 23, 59))).toBe("12月25日");
    expect(formatWeekdayDate(at(2025, 3, 3, 8))).toBe("星期一 · 3月3日");
    expect(formatWeekdayDate(at(2025, 3, 5))).toBe("星期三 · 3月5日");
    expect(formatWeekdayShort(at(2025, 3, 3))).toBe("周一");
    expect(formatWeekdayShort(at(2025, 3, 9, 23, 59))).toBe("周日");
  });

  const now = at(2025, 3, 10, 12);
  const sec = 1000;
  it.each([
    ["30 s ahead", 30 * sec, "刚刚"],
    ["59 s back", -59 * sec, "刚刚"],
    ["5 min back", -5 * 60 * sec, "5分钟前"],
    ["5 min ahead", 5 * 60 * sec, "5分钟后"],
    ["59.5 min back", -59.5 * 60 * sec, "59分钟前"],
    ["59.5 min ahead", 59.5 * 60 * sec, "60分钟后"],
    ["3 h back", -3 * 3600 * sec, "3小时前"],
    ["86,000 s back", -86_000 * sec, "24小时前"],
    ["1 day back", -86_400 * sec, "昨天"],
    ["2 days back", -2 * 86_400 * sec, "前天"],
    ["1 day ahead", 86_400 * sec, "明天"],
    ["2 days ahead", 2 * 86_400 * sec, "后天"],
    ["3 days back", -3 * 86_400 * sec, "3天前"],
    ["30 days back", -30 * 86_400 * sec, "30天前"],
  ])("formatRelativeTime %s is %s", (_name, offset, text) => {
    expect(formatRelativeTime(now + offset, now)).toBe(text);
  });

  it("formatRelativeTime measures against the current instant by default", () => {
    expect(formatRelativeTime(Date.now() - 10_000)).toBe("刚刚");
  });
});

describe("input field values", () => {
  it("writes date and date-time input values", () => {
    expect(toDateTimeInput(at(2025, 3, 4, 9, 5))).toBe("2025-03-04T09:05");
    expect(toDateInput(at(2025, 3, 4, 23, 59))).toBe("2025-03-04");
    expect(toDateTimeInput(at(2025, 12, 31, 0, 0))).toBe("2025-12-31T00:00");
  });

  it.each([
    [2, "0002-01-07", "0002-01-07T09:00"],
    [20, "0020-01-07", "0020-01-07T09:00"],
    [202, "0202-01-07", "0202-01-07T09:00"],
    [2027, "2027-01-07", "2027-01-07T09:00"],
  ])("writes the year %d with four digits", (year, date, dateTime) => {
    const t = new Date(2000, 0, 7, 9, 0).setFullYear(year);
    expect(toDateInput(t)).toBe(date);
    expect(toDateTimeInput(t)).toBe(dateTime);
  });

  it.each([
    [0, "00:00"],
    [450, "07:30"],
    [1410, "23:30"],
    [1440, "00:00"],
    [1500, "01:00"],
  ])("minutesToClock(%i) is %s", (minutes, text) => {
    expect(minutesToClock(minutes)).toBe(text);
  });

  it.each([
    ["07:30", 450],
    ["23:30", 1410],
    ["7", 420],
    ["", 0],
    ["ab:cd", 0],
    ["08:xx", 480],
    ["25:99", 1599],
    ["10:15:30", 615],
  ])("clockToMinutes(%j) is %i", (text, minutes) => {
    expect(clockToMinutes(text)).toBe(minutes);
  });
});
