// A stand-in for the app shell in editor tests: holds the editor and confirm
// requests and provides the UI context the way App does.
import { useMemo, useState } from "react";
import { render } from "@testing-library/react";
import { emptyData, replaceData } from "../../planner";
import type { PlannerData } from "../../planner";
import { ConfirmDialog } from "../../ui/ConfirmDialog";
import { UIContext } from "../../ui/ui-context";
import type { ConfirmRequest, EditorRequest } from "../../ui/ui-context";
import { EditorSheet } from "./EditorSheet";

export function documentWith(parts: Partial<PlannerData>): PlannerData {
  return { ...emptyData(), ...parts };
}

function Host({ initial, now }: { initial: EditorRequest; now: number }) {
  const [request, setRequest] = useState<EditorRequest | null>(initial);
  const [confirmRequest, setConfirm] = useState<ConfirmRequest | null>(null);
  const ui = useMemo(
    () => ({ now, openEditor: setRequest, startFocus: () => {}, confirm: setConfirm }),
    [now],
  );
  return (
    <UIContext.Provider value={ui}>
      <div data-testid="host" data-open={request ? "yes" : "no"} />
      {request ? <EditorSheet request={request} onClose={() => setRequest(null)} /> : null}
      {confirmRequest ? (
        <ConfirmDialog request={confirmRequest} onClose={() => setConfirm(null)} />
      ) : null}
    </UIContext.Provider>
  );
}

/** Puts `data` in the store and opens the sheet for `request` at `now`. */
export function openSheet(request: EditorRequest, data: PlannerData, now: number) {
  replaceData(data);
  const result = render(<Host initial={request} now={now} />);
  return {
    ...result,
    isOpen: () =>
      result.container.querySelector<HTMLElement>("[data-testid=host]")?.dataset.open === "yes",
  };
}
