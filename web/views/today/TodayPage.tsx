// Not built yet: renders nothing.
export function TodayPage() {
  return null;
}
