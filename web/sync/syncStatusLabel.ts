import { formatClock } from "../planner";
import type { SyncPhase } from "./status";

/** The one-line wording of a sync phase, used by the toolbar chip and the sync panel. */
export function syncStatusLabel(phase: SyncPhase | string, lastSync: number | null): string {
  switch (phase) {
    case "off":
      return "未连接";
    case "syncing":
      return "同步中…";
    case "needsChoice":
      return "等你选择";
    case "failed":
      return "同步出错";
    default:
      return lastSync ? `已同步 ${formatClock(lastSync)}` : "已连接";
  }
}

/** Said after the idle label when the last run found stamps from the future, else empty. */
export function futureStampsNote(count: number): string {
  return count > 0 ? ` · ${count} 条记录的修改时间在未来，已按 GitHub 的时间计` : "";
}
