import { useContext, useId, type ReactNode } from "react";
import { SheetFoot, SheetHead, SheetTitleId, useSubmitOnce } from "../../ui/sheet";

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
  const ownId = useId();
  // The sheet around the form names its dialog by this heading.
  const headingId = useContext(SheetTitleId) ?? ownId;
  const submit = useSubmitOnce(canSave, onSave);

  return (
    <form className="form" aria-labelledby={headingId} onSubmit={submit} noValidate>
      <SheetHead id={headingId} title={title} />
      <SheetFoot canSave={canSave} onCancel={onClose} onDelete={onDelete} />
      {children}
    </form>
  );
}
