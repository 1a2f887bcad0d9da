import type { EditorRequest } from "./request";

// Not built yet: renders nothing.
export function EditorSheet(_props: { request: EditorRequest; onClose: () => void }) {
  return null;
}
