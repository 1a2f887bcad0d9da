import { icons } from "../../ui/icons";
import { formatCountdown } from "./shared";

export type RunStageProps = {
  remainingSec: number;
  paused: boolean;
  /** What the clock says under the time while running. */
  caption: string;
  finishLabel: string;
  onTogglePause: () => void;
  onFinish: () => void;
};

/** The run stage's clock and its two controls, over the mode's scene. */
export function RunStage({
  remainingSec,
  paused,
  caption,
  finishLabel,
  onTogglePause,
  onFinish,
}: RunStageProps) {
  return (
    <>
      <div className="focus-clock">
        <strong>{formatCountdown(remainingSec)}</strong>
        <span>{paused ? "已暂停 · 空格继续" : caption}</span>
      </div>
      <div className="focus-controls">
        <button type="button" className="focus-btn" onClick={onTogglePause}>
          {paused ? <>{icons.play(13)} 继续</> : <>{icons.pause(14)} 暂停</>}
          <kbd>空格</kbd>
        </button>
        <button type="button" className="focus-btn is-primary" onClick={onFinish}>
          {icons.check(14)} {finishLabel}
        </button>
      </div>
    </>
  );
}
