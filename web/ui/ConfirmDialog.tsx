import { useEffect, useId, useRef } from "react";
import type { ConfirmRequest } from "./ui-context";

export interface ConfirmDialogProps {
  request: ConfirmRequest;
  onClose: () => void;
}

/** The modal question in front of every other layer. */
export function ConfirmDialog({ request, onClose }: ConfirmDialogProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  const titleId = useId();
  const messageId = useId();

  useEffect(() => {
    cancel.current?.focus();
  }, []);

  useEffect(() => {
    // Capturing on the window sees Escape before the editor sheet or the focus
    // overlay, which listen later; stopping it here keeps them open.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopImmediatePropagation();
      onClose();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [onClose]);

  const confirm = () => {
    try {
      request.onConfirm();
    } finally {
      onClose();
    }
  };

  return (
    <div
      className="scrim scrim-top"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        className="alert"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={messageId}
        onMouseDown={(event) => event.stopPropagation()}
      >
        <h2 id={titleId}>{request.title}</h2>
        <p id={messageId}>{request.message}</p>
        <div className="alert-actions">
          <button type="button" className="btn-secondary" ref={cancel} onClick={onClose}>
            取消
          </button>
          <button
            type="button"
            className={request.destructive ? "btn-primary btn-sm is-danger" : "btn-primary btn-sm"}
            onClick={confirm}
          >
            {request.action}
          </button>
        </div>
      </div>
    </div>
  );
}
