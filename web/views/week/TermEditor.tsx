import type { Term } from "../../planner";

// Not built yet: renders nothing.
export function TermEditor(_props: { term: Term | null; onClose: () => void }) {
  return null;
}
