import { FocusKeepsake } from "./FocusScene";
import type { LaunchReport } from "./launch";
import type { FocusModeId, KeepsakeProps } from "./shared";

/** The done stage: the mode's keepsake of the credited run, and the way back. */
export function DoneStage({
  mode,
  props,
  summary,
  onClose,
}: {
  mode: FocusModeId;
  props: KeepsakeProps;
  summary: LaunchReport | null;
  onClose: () => void;
}) {
  return (
    <div className="focus-done">
      <FocusKeepsake mode={mode} props={props} summary={summary} />
      <button type="button" className="focus-btn is-primary" onClick={onClose}>
        收下，回到今天
      </button>
    </div>
  );
}
