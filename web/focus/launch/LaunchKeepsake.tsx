import { formatClock } from "../../planner";
import { recoveredLabels, type LaunchReport } from "./launch";
import type { KeepsakeProps } from "../session/shared";

/** The card that ends a launch-mode session; drawn without a report until one arrives. */
export function LaunchKeepsake({
  props,
  summary,
}: {
  props: KeepsakeProps;
  summary: LaunchReport | null;
}) {
  const early = summary?.early === true;
  return (
    <div className="keepsake">
      <div className="launch-card">
        {summary && summary.patch !== "" ? (
          <img className="launch-card-patch" src={summary.patch} alt="任务徽章" />
        ) : (
          <div className="launch-card-patch" aria-hidden="true" />
        )}
        <div className="launch-card-body">
          <small>TAVREL{summary && summary.code !== "" ? ` · ${summary.code}` : ""}</small>
          <strong>{early ? "任务提前结束" : "载荷已部署"}</strong>
          <dl>
            <dt>专注</dt>
            <dd>{props.minutes} 分钟</dd>
            {summary && (
              <>
                <dt>卫星</dt>
                <dd>
                  {String(summary.deployed)} / {summary.sats.length} 颗
                </dd>
                <dt>绕地</dt>
                <dd>{String(summary.orbits)} 圈</dd>
                <dt>回收</dt>
                <dd>{recoveredLabels[summary.recovered]}</dd>
              </>
            )}
          </dl>
        </div>
      </div>
      <p className="keepsake-line">
        {formatClock(props.startedAt)} 点火，{formatClock(props.endedAt)}{" "}
        {early ? "提前返航" : "任务完成"}，专注 {props.minutes} 分钟。
      </p>
    </div>
  );
}
