import type { Term } from "../../planner";

// Not built yet: renders nothing.
export function TermList(_props: { onEdit: (term: Term | null) => void }) {
  return null;
}
