// Results and errors that the page shows as text, also put to the live region.
import { getSyncStatus, subscribeSyncStatus, type SyncStatus } from "./sync/status";
import { syncStatusLabel } from "./sync/syncStatusLabel";
import { announce } from "./ui/announce";
import { getUpdateState, subscribeUpdateState, type UpdateState } from "./views/update";

export const firstSyncQuestion = "云端已经有一份数据。这台设备怎么处理？";

/**
 * What a sync status change says, or null. `settled` is the last phase other
 * than "syncing": a routine run that ends as the one before did says nothing,
 * so the periodic runs stay quiet.
 */
export function syncAnnouncement(settled: SyncStatus, next: SyncStatus): string | null {
  if (next.phase === "syncing") return null;
  if (next.phase === "failed") {
    if (!next.error) return null;
    if (settled.phase === "failed" && settled.error === next.error) return null;
    return `同步出错：${next.error}`;
  }
  if (next.phase === settled.phase) return null;
  if (next.phase === "needsChoice") return firstSyncQuestion;
  return syncStatusLabel(next.phase, next.lastSync);
}

/** What an update state change says, or null. */
export function updateAnnouncement(prev: UpdateState, next: UpdateState): string | null {
  if (next.phase === prev.phase && next.error === prev.error) return null;
  switch (next.phase) {
    case "available":
      return `新版本 ${next.latest ?? ""} 可以安装`;
    case "upToDate":
      return "已经是最新版本。";
    case "failed":
      return `检查更新失败：${next.error ?? ""}`;
    case "ready":
      return "正在重启…";
    default:
      return null;
  }
}

/** Starts announcing sync and update results; returns the stopper. */
export function startAnnouncements(): () => void {
  let settled = getSyncStatus();
  const stopSync = subscribeSyncStatus(() => {
    const next = getSyncStatus();
    const text = syncAnnouncement(settled, next);
    if (next.phase !== "syncing") settled = next;
    if (text) announce(text);
  });
  let update = getUpdateState();
  const stopUpdate = subscribeUpdateState(() => {
    const next = getUpdateState();
    const text = updateAnnouncement(update, next);
    update = next;
    if (text) announce(text);
  });
  return () => {
    stopSync();
    stopUpdate();
  };
}
