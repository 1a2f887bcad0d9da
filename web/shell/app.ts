// The shell's application module: the program's version (the host also answers its name and
// identifier, which the page does not ask for).
import { invoke } from "./invoke";

/** The program's version ("0.4.6"). */
export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}
