import { useEffect, useRef } from "react";
import { FocusKeepsake } from "./FocusScene";
import type { LaunchReport } from "../launch/launch";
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
  // The run's controls have gone: the way back takes the focus.
  const back = useRef<HTMLButtonElement>(null);
  useEffect(() => back.current?.focus(), []);
  return (
    <div className="focus-done">
      <FocusKeepsake mode={mode} props={props} summary={summary} />
      <button type="button" className="focus-btn is-primary" ref={back} onClick={onClose}>
        收下，回到今天
      </button>
    </div>
  );
}
