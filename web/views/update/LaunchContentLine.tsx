import { useEffect, useState } from "react";
import { checkLaunchContent, getLaunchStatus, type LaunchStatus } from "../../focus/launch";

function statusText(status: LaunchStatus): string {
  const active = status.active ?? "未安装";
  if (status.pending) return `发射模式内容 ${active} · 已下载 ${status.pending}，下次启动生效`;
  // The host's own (English) text, as it gives it.
  if (status.error) return `发射模式内容 ${active} · 检查失败：${status.error}`;
  return `发射模式内容 ${active}${status.checked ? " · 已是最新" : ""}`;
}

/** One line on the launch content, inside the update panel; asks the host once on mount. */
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
