import type { LaunchReport } from "./launch";
import type { KeepsakeProps } from "./shared";

// Launch mode is not built yet; a launch run cannot start, so this is never shown.
export function LaunchKeepsake(_props: { props: KeepsakeProps; summary: LaunchReport | null }) {
  return null;
}
