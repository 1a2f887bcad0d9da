import { describe, expect, test } from "vitest";
import { syncAnnouncement, updateAnnouncement } from "./announcements";
import type { SyncStatus } from "./sync/status";
import type { UpdateState } from "./views/update";

const sync = (phase: SyncStatus["phase"], error: string | null = null): SyncStatus => ({
  phase,
  error,
  lastSync: phase === "idle" ? new Date(2025, 2, 12, 9, 5).getTime() : null,
  futureStamps: 0,
});

describe("syncAnnouncement", () => {
  test.each([
    ["a connect that works", sync("off"), sync("idle"), "已同步 09:05"],
    ["a routine run", sync("idle"), sync("idle"), null],
    ["a run starting", sync("idle"), sync("syncing"), null],
    ["a failure", sync("idle"), sync("failed", "网络不通"), "同步出错：网络不通"],
    ["the same failure again", sync("failed", "网络不通"), sync("failed", "网络不通"), null],
    [
      "another failure",
      sync("failed", "网络不通"),
      sync("failed", "令牌无效"),
      "同步出错：令牌无效",
    ],
    ["a failure without text", sync("idle"), sync("failed"), null],
    ["recovery", sync("failed", "网络不通"), sync("idle"), "已同步 09:05"],
    [
      "the first-sync question",
      sync("off"),
      sync("needsChoice"),
      "云端已经有一份数据。这台设备怎么处理？",
    ],
    ["a disconnect", sync("idle"), sync("off"), "未连接"],
  ])("%s", (_name, settled, next, said) => {
    expect(syncAnnouncement(settled, next)).toBe(said);
  });
});

describe("updateAnnouncement", () => {
  const state = (phase: UpdateState["phase"], more: Partial<UpdateState> = {}): UpdateState => ({
    phase,
    current: "0.4.6",
    latest: null,
    notes: null,
    progress: 0,
    error: null,
    ...more,
  });
  test.each([
    ["a check starting", state("idle"), state("checking"), null],
    ["nothing new", state("checking"), state("upToDate"), "已经是最新版本。"],
    ["a silent check finding nothing", state("checking"), state("idle"), null],
    [
      "an update",
      state("checking"),
      state("available", { latest: "0.5.0" }),
      "新版本 0.5.0 可以安装",
    ],
    ["a failed check", state("checking"), state("failed", { error: "超时" }), "检查更新失败：超时"],
    ["download progress", state("downloading"), state("downloading", { progress: 0.5 }), null],
    ["installed", state("downloading"), state("ready"), "正在重启…"],
  ])("%s", (_name, prev, next, said) => {
    expect(updateAnnouncement(prev, next)).toBe(said);
  });
});
