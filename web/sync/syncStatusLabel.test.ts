import { expect, test } from "vitest";
import { syncStatusLabel } from "./syncStatusLabel";

const tenPast = new Date(2025, 2, 12, 9, 10).getTime();

test.each([
  ["off", tenPast, "未连接"],
  ["syncing", null, "同步中…"],
  ["needsChoice", null, "等你选择"],
  ["failed", tenPast, "同步出错"],
  ["idle", null, "已连接"],
  ["idle", tenPast, "已同步 09:10"],
  ["something else", tenPast, "已同步 09:10"],
])("%s with %s reads %s", (phase, lastSync, label) => {
  expect(syncStatusLabel(phase, lastSync)).toBe(label);
});
