import { LaunchFrame, type LaunchFrameProps } from "./LaunchFrame";

export type LaunchBackgroundProps = LaunchFrameProps & {
  /** The page failed while boarding: say so, and offer the other modes. */
  showBroken: boolean;
  onChooseAnother: () => void;
};

/** The launch mode's background from boarding on: the launch page, or why it is missing. */
export function LaunchBackground({ showBroken, onChooseAnother, ...frame }: LaunchBackgroundProps) {
  return (
    <>
      <LaunchFrame {...frame} />
      {showBroken && (
        <div className="launch-broken">
          <strong>发射场没能载入</strong>
          <p>这一版发射内容已停用，下次打开会换回上一版。这次可以换个专注方式。</p>
          <button type="button" className="focus-btn" onClick={onChooseAnother}>
            换个方式
          </button>
        </div>
      )}
    </>
  );
}
