import { installUpdate, useUpdateState, type UpdateState } from "./updateState";

function chipText(state: UpdateState): string | null {
  switch (state.phase) {
    case "available":
      return `有新版本 ${state.latest ?? ""} · 更新并重启`;
    case "downloading":
      return `正在下载 ${Math.round(state.progress * 100)}%`;
    case "ready":
      return "正在重启…";
    default:
      return null;
  }
}

/** The toolbar's update chip: shown only while an update is found, loading or restarting. */
export function UpdateChip() {
  const state = useUpdateState();
  const text = chipText(state);
  if (text === null) return null;
  return (
    <button
      type="button"
      className="update-chip"
      title={state.notes ?? ""}
      disabled={state.phase !== "available"}
      onClick={() => void installUpdate()}
    >
      {text}
    </button>
  );
}
