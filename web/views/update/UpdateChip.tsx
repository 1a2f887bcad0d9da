// Not built yet: renders nothing.
export function UpdateChip() {
  return null;
}
