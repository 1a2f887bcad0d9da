import { FlightKeepsake } from "../flight/FlightKeepsake";
import { FlightScene } from "../flight/FlightScene";
import { LaunchKeepsake } from "../launch/LaunchKeepsake";
import type { LaunchReport } from "../launch/launch";
import type { FocusModeId, FocusProps, KeepsakeProps } from "./shared";

/** The background of the run and done stages; the launch page is its own background. */
export function FocusScene({ mode, props }: { mode: FocusModeId; props: FocusProps }) {
  return mode === "flight" ? <FlightScene {...props} /> : null;
}

/** The card of the done stage. */
export function FocusKeepsake({
  mode,
  props,
  summary,
}: {
  mode: FocusModeId;
  props: KeepsakeProps;
  summary: LaunchReport | null;
}) {
  return mode === "launch" ? (
    <LaunchKeepsake props={props} summary={summary} />
  ) : (
    <FlightKeepsake {...props} />
  );
}
