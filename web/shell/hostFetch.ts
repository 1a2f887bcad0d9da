// Requests to services outside the page: inside the host they go through the host's HTTP
// service, so no CORS rule of the page's origin applies; in a plain browser through the
// page's own fetch.
import { inShell } from "../ui/platform";

type Fetch = (input: string, init?: RequestInit) => Promise<Response>;
let shellFetch: Promise<Fetch> | null = null;

/** `fetch` through the host when the page runs inside it, else the page's own. */
export function hostFetch(input: string, init?: RequestInit): Promise<Response> {
  if (!inShell) return globalThis.fetch(input, init);
  shellFetch ??= import("./http").then((module) => module.fetch);
  return shellFetch.then((fetch) => fetch(input, init));
}
