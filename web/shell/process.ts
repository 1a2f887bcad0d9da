// The shell's process module.
import { invoke } from "./invoke";

/** Restarts the program (after an installed update). The page ends with it. */
export function relaunch(): Promise<void> {
  return invoke<null>("plugin:process|restart").then(() => undefined);
}

/** Asks the program to exit; the program's grant refuses it, so this rejects. */
export function exit(code = 0): Promise<void> {
  return invoke<null>("plugin:process|exit", { code }).then(() => undefined);
}
