import { useId, useState } from "react";
import { createPortal } from "react-dom";
import { Segmented } from "../../ui/atoms";
import { Scrim } from "../../ui/Scrim";
import { SheetTitleId, useSheetDialog } from "../../ui/sheet";
import { IdeaEditor } from "./IdeaEditor";
import { PlanEditor } from "./PlanEditor";
import { QuizEditor } from "./QuizEditor";
import { SubjectEditor } from "./SubjectEditor";
import type { EditorRequest } from "../../ui/ui-context";

type EditorKind = EditorRequest["kind"];

const kindOptions: readonly { value: EditorKind; label: string }[] = [
  { value: "plan", label: "安排" },
  { value: "quiz", label: "小测" },
  { value: "idea", label: "想法" },
  { value: "subject", label: "课程" },
];

/** True when the request creates a record rather than changing one. */
export function isNewRecordRequest(request: EditorRequest): boolean {
  switch (request.kind) {
    case "plan":
      return !request.item;
    case "quiz":
      return !request.quiz;
    case "subject":
      return !request.subject;
    case "idea":
      return true;
  }
}

// Every request object gets its own mount, so a new request replaces the open
// editor with fresh fields even when the host keeps this component mounted.
const requestKeys = new WeakMap<EditorRequest, number>();
let lastRequestKey = 0;
function requestKey(request: EditorRequest): number {
  let key = requestKeys.get(request);
  if (key === undefined) {
    key = ++lastRequestKey;
    requestKeys.set(request, key);
  }
  return key;
}

export interface EditorSheetProps {
  request: EditorRequest;
  onClose: () => void;
}

/**
 * The modal sheet for an editor request. It is mounted on the document body
 * so that no transformed ancestor captures its fixed-position backdrop.
 */
export function EditorSheet({ request, onClose }: EditorSheetProps) {
  return createPortal(
    <SheetBody key={requestKey(request)} request={request} onClose={onClose} />,
    document.body,
  );
}

function SheetBody({ request, onClose }: EditorSheetProps) {
  const [kind, setKind] = useState<EditorKind>(request.kind);
  const headingId = useId();
  const dialog = useSheetDialog(onClose, headingId);

  // The request's own kind gets the request; any other a bare one.
  const shown: EditorRequest = kind === request.kind ? request : { kind };

  return (
    <Scrim onClose={onClose}>
      <div className="sheet" {...dialog}>
        <SheetTitleId.Provider value={headingId}>
          {isNewRecordRequest(request) ? (
            <Segmented value={kind} options={kindOptions} onChange={setKind} label="新建" />
          ) : null}
          {shown.kind === "plan" ? (
            <PlanEditor key="plan" request={shown} onClose={onClose} />
          ) : shown.kind === "quiz" ? (
            <QuizEditor key="quiz" request={shown} onClose={onClose} />
          ) : shown.kind === "idea" ? (
            <IdeaEditor key="idea" onClose={onClose} />
          ) : (
            <SubjectEditor key="subject" request={shown} onClose={onClose} />
          )}
        </SheetTitleId.Provider>
      </div>
    </Scrim>
  );
}
