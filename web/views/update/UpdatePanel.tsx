import { LaunchContentLine } from "./LaunchContentLine";
import { checkForUpdate, installUpdate, useUpdateState, type UpdateState } from "./updateState";

function checkLabel(state: UpdateState): string {
  if (state.phase === "checking") return "正在检查…";
  if (state.phase === "downloading") return `下载中 ${Math.round(state.progress * 100)}%`;
  return "检查更新";
}

/** The update tile's panel: current version, what a check found, and the one action. */
export function UpdatePanel() {
  const state = useUpdateState();
  if (state.phase === "unsupported") return null;
  const busy = state.phase === "checking" || state.phase === "downloading";

  return (
    <div className="sync">
      <div className="sync-head">
        <span>更新</span>
        <span className="sync-status">{state.current ? `当前 ${state.current}` : ""}</span>
      </div>
      {state.phase === "available" && (
        <>
          <div className="sync-question">新版本 {state.latest} 可以安装</div>
          {state.notes && (
            // Release notes keep their line breaks; other white space collapses.
            <p className="form-hint" style={{ whiteSpace: "pre-line" }}>
              {state.notes}
            </p>
          )}
        </>
      )}
      {state.phase === "upToDate" && <p className="form-hint">已经是最新版本。</p>}
      {state.phase === "failed" && (
        <div className="sync-error">检查更新失败：{state.error ?? ""}</div>
      )}
      <LaunchContentLine />
      <div className="setting-actions">
        {state.phase === "available" ? (
          <button type="button" className="btn-primary btn-sm" onClick={() => void installUpdate()}>
            更新并重启
          </button>
        ) : (
          <button
            type="button"
            className="btn-secondary"
            disabled={busy}
            onClick={() => void checkForUpdate(true)}
          >
            {checkLabel(state)}
          </button>
        )}
      </div>
    </div>
  );
}
