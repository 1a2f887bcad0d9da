// The shell's application module: the program's version, name and identifier.
import { invoke } from "./invoke";

/** The program's version ("0.4.6"). */
export function getVersion(): Promise<string> {
  return invoke<string>("plugin:app|version");
}

/** The program's name ("Tavrel"). */
export function getName(): Promise<string> {
  return invoke<string>("plugin:app|name");
}

/** The program's identifier ("com.tavrel.desktop"). */
export function getIdentifier(): Promise<string> {
  return invoke<string>("plugin:app|identifier");
}
