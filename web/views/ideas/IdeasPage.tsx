// Not built yet: renders nothing.
export function IdeasPage() {
  return null;
}
