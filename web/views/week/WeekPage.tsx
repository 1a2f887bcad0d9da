// Not built yet: renders nothing.
export function WeekPage() {
  return null;
}
