// Not built yet: renders nothing.
export function UpdatePanel() {
  return null;
}
