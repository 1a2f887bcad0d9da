import { LaunchFrame, type LaunchFrameProps } from "./LaunchFrame";

export type LaunchBackgroundProps = LaunchFrameProps & {
  /** The page failed while boarding: say so, and offer the other modes. */
  showBroken: boolean;
  /** The host's reason the broken bundle could not be disabled, or null. */
  rollbackFailure: string | null;
  onChooseAnother: () => void;
};

/** The launch mode's background from boarding on: the launch page, or why it is missing. */
export function LaunchBackground({
  showBroken,
  rollbackFailure,
  onChooseAnother,
  ...frame
}: LaunchBackgroundProps) {
  return (
    <>
      <LaunchFrame {...frame} />
      {showBroken && (
        <div className="launch-broken">
          <strong>发射场没能载入</strong>
          {rollbackFailure === null ? (
            <p>这一版发射内容已停用，下次打开会换回上一版。这次可以换个专注方式。</p>
          ) : (
            <p>
              这一版发射内容没能停用（{rollbackFailure}），下次打开还会是它。这次可以换个专注方式。
            </p>
          )}
          <button type="button" className="focus-btn" onClick={onChooseAnother}>
            换个方式
          </button>
        </div>
      )}
    </>
  );
}
