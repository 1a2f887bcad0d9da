import type { FocusClock } from "./shared";
import type { LaunchReport } from "./launch";

export type LaunchFrameProps = {
  minutes: number;
  title: string;
  subject: string;
  color: string;
  seed: string;
  clock: FocusClock | null;
  finishRequest: { early: boolean } | null;
  onLiftoff: () => void;
  onFinished: (report: LaunchReport | null) => void;
  onKey: (code: "Space" | "Escape") => void;
  onBroken: () => void;
};

// Launch mode is not built yet; the overlay never shows this without a launch base.
export function LaunchFrame(_props: LaunchFrameProps) {
  return null;
}
