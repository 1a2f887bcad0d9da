// Not built yet: renders nothing.
export function FocusSession(_props: { itemId: string; onClose: () => void }) {
  return null;
}
