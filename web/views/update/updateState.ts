// Not built yet: starts nothing.
export function startUpdateTimers(): () => void {
  return () => {};
}
