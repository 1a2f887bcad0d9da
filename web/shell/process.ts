// The shell's process module: the restart after an installed update (the only process command
// the page's grant allows).
import { invoke } from "./invoke";

/** Restarts the program (after an installed update). The page ends with it. */
export function relaunch(): Promise<void> {
  return invoke<null>("plugin:process|restart").then(() => undefined);
}
