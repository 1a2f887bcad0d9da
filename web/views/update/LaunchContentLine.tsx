import { useEffect, useState } from "react";
import { checkLaunchContent, getLaunchStatus, type LaunchStatus } from "../../focus";

function statusText(status: LaunchStatus): string {
  const active = status.active ?? "未安装";
  if (status.pending) return `发射模式内容 ${active} · 已下载 ${status.pending}，下次启动生效`;
  // The host's own (English) text, as it gives it.
  if (status.error) return `发射模式内容 ${active} · 检查失败：${status.error}`;
  return `发射模式内容 ${active}${status.checked ? " · 已是最新" : ""}`;
}

/** How often a busy launch status is asked again. */
export const launchStatusPollMs = 1_000;

/** One line on the launch content, inside the update panel; asks the host on mount, and again while it is busy. */
export function LaunchContentLine() {
  const [status, setStatus] = useState<LaunchStatus | null>(null);

  useEffect(() => {
    let alive = true;
    void getLaunchStatus().then((answer) => {
      if (alive) setStatus(answer);
    });
    return () => {
      alive = false;
    };
  }, []);

  // A check the host runs by itself may be under way when the panel mounts: ask again until it
  // has ended, or the line would read "正在检查…" for good.
  const busy = status?.busy === true;
  useEffect(() => {
    if (!busy) return;
    let alive = true;
    const poll = window.setInterval(() => {
      void getLaunchStatus().then((answer) => {
        if (alive && answer) setStatus(answer);
      });
    }, launchStatusPollMs);
    return () => {
      alive = false;
      window.clearInterval(poll);
    };
  }, [busy]);

  if (!status || !status.enabled) return null;

  const check = async () => {
    const answer = await checkLaunchContent();
    // A null answer (a failure) leaves the line as it was.
    if (answer) setStatus(answer);
  };

  return (
    <p className="form-hint launch-content">
      {statusText(status)}{" "}
      <button
        type="button"
        className="link-btn"
        disabled={status.busy}
        onClick={() => void check()}
      >
        {status.busy ? "正在检查…" : "检查内容"}
      </button>
    </p>
  );
}
