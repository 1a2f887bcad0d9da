import { useId, useRef } from "react";
import type { FormEvent, ReactNode } from "react";

export interface SheetFrameProps {
  title: string;
  onClose: () => void;
  onSave: () => void;
  canSave: boolean;
  onDelete?: () => void;
  /** The editor's fields, placed after the head; the footer is shown last by its style. */
  children?: ReactNode;
}

/**
 * The form that every editor is: a head with the title and a footer with
 * 删除 / 取消 / 保存. "保存" is the form's only submit button, so a click on
 * it and Enter in a single-line field take the same path, and only while
 * saving is allowed.
 */
export function SheetFrame({
  title,
  onClose,
  onSave,
  canSave,
  onDelete,
  children,
}: SheetFrameProps) {
  const headingId = useId();
  const saved = useRef(false);

  const submit = (e: FormEvent<HTMLFormElement>) => {
    e.preventDefault();
    // A second submit before the sheet has gone must not save twice.
    if (!canSave || saved.current) return;
    saved.current = true;
    onSave();
  };

  return (
    <form className="form" aria-labelledby={headingId} onSubmit={submit} noValidate>
      <div className="sheet-head">
        <h2 id={headingId}>{title}</h2>
      </div>
      <div className="sheet-foot">
        {onDelete ? (
          <button type="button" className="btn-text is-danger" onClick={onDelete}>
            删除
          </button>
        ) : (
          <span />
        )}
        <div className="sheet-foot-right">
          <button type="button" className="btn-secondary" onClick={onClose}>
            取消
          </button>
          <button type="submit" className="btn-primary btn-sm" disabled={!canSave}>
            保存
          </button>
        </div>
      </div>
      {children}
    </form>
  );
}
