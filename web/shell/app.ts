// The shell's application module: the program's version (the host also answers its name and
// identifier, which the page does not ask for).
import { invoke } from "./invoke";

/**
 * The program's version: the configuration record's, which the build takes from CMake's project
 * version, its only copy (the page holds none of its own).
 */
export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}
