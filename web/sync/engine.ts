// Not built yet: starts nothing.
export function startAutoSync(): () => void {
  return () => {};
}
