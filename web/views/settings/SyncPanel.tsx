// Not built yet: renders nothing.
export function SyncPanel() {
  return null;
}
