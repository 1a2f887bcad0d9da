// Request matching shared by the stand-ins' request logs and one-shot answers.

/** True when a request of `method` to `path` fits `match` ({ method?, path?: string | RegExp }). */
export function matches(match, method, path) {
  if (match.method && match.method !== method) return false;
  if (match.path === undefined) return true;
  return match.path instanceof RegExp ? match.path.test(path) : match.path === path;
}
