// Not built yet: renders nothing.
export function LaunchContentLine() {
  return null;
}
