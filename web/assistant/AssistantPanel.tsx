// Not built yet: renders nothing.
export function AssistantPanel(_props: { hidden: boolean }) {
  return null;
}
