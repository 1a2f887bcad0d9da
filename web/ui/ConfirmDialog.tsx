import { useEffect, useId, useRef } from "react";
import { useLayer } from "./layers";
import { Scrim } from "./Scrim";
import type { ConfirmRequest } from "./ui-context";

export interface ConfirmDialogProps {
  request: ConfirmRequest;
  onClose: () => void;
}

/** The modal question in front of every other layer. */
export function ConfirmDialog({ request, onClose }: ConfirmDialogProps) {
  const cancel = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const titleId = useId();
  const messageId = useId();
  // The topmost layer: Escape closes only this dialog, and 取消 holds the focus at first.
  useLayer(dialog, { modal: true, onEscape: onClose, initialFocus: () => cancel.current });

  useEffect(() => {
    // Capturing on the window sees every key before the editor sheet or the
    // focus overlay, which listen later. The dialog keeps all keys to itself
    // while it is open (Space must not pause a run behind it); default actions
    // such as Tab or a focused button's Enter still happen.
    const onKey = (event: KeyboardEvent) => event.stopImmediatePropagation();
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const confirm = () => {
    try {
      request.onConfirm();
    } finally {
      onClose();
    }
  };

  return (
    <Scrim top onClose={onClose}>
      <div
        className="alert"
        role="alertdialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={messageId}
        tabIndex={-1}
        ref={dialog}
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
    </Scrim>
  );
}
