import type { Term } from "../../planner";

// Not built yet: renders nothing.
export function StatsSettings(_props: { onEditTerm: (term: Term | null) => void }) {
  return null;
}
