import { createContext, useRef, type FormEvent, type RefObject } from "react";
import { useLayer } from "./layers";

/** The id of the open sheet's heading, which names its dialog. */
export const SheetTitleId = createContext<string | undefined>(undefined);

/**
 * Makes a sheet one layer of the page (Escape closes it while it is the
 * topmost) and gives the properties of its modal dialog element, named by
 * the heading `labelledBy`. With `focusSheet` the sheet itself takes the
 * focus when it opens, not its first field.
 */
export function useSheetDialog(onClose: () => void, labelledBy: string, focusSheet = false) {
  const ref = useRef<HTMLDivElement>(null);
  useLayer(ref, {
    modal: true,
    onEscape: onClose,
    initialFocus: () => (focusSheet ? ref.current : null),
  });
  return {
    role: "dialog",
    "aria-modal": true,
    "aria-labelledby": labelledBy,
    tabIndex: -1,
    ref: ref as RefObject<HTMLDivElement>,
  } as const;
}

/**
 * The submit handler of a sheet's form: it saves only while saving is
 * allowed, and only once, since Enter in a field submits too and a second
 * submit can arrive before the sheet has gone.
 */
export function useSubmitOnce(
  canSave: boolean,
  onSave: () => void,
): (event: FormEvent<HTMLFormElement>) => void {
  const saved = useRef(false);
  return (event) => {
    event.preventDefault();
    if (!canSave || saved.current) return;
    saved.current = true;
    onSave();
  };
}

export function SheetHead({ id, title }: { id: string; title: string }) {
  return (
    <div className="sheet-head">
      <h2 id={id}>{title}</h2>
    </div>
  );
}

export interface SheetFootProps {
  canSave: boolean;
  onCancel: () => void;
  onDelete?: () => void;
  deleteLabel?: string;
}

/** 删除 (when the record can be deleted) on the left, 取消 and the submit button 保存 on the right. */
export function SheetFoot({ canSave, onCancel, onDelete, deleteLabel = "删除" }: SheetFootProps) {
  return (
    <div className="sheet-foot">
      {onDelete ? (
        <button type="button" className="btn-text is-danger" onClick={onDelete}>
          {deleteLabel}
        </button>
      ) : (
        <span />
      )}
      <div className="sheet-foot-right">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          取消
        </button>
        <button type="submit" className="btn-primary btn-sm" disabled={!canSave}>
          保存
        </button>
      </div>
    </div>
  );
}
