import type { ReactNode } from "react";

export interface ScrimProps {
  /** In front of every other layer: the confirm dialog's backdrop. */
  top?: boolean;
  onClose: () => void;
  children: ReactNode;
}

/**
 * The full-window backdrop behind a sheet or a dialog. A press on the backdrop
 * itself closes; presses inside the panel it holds stop here.
 */
export function Scrim({ top = false, onClose, children }: ScrimProps) {
  return (
    <div
      className={top ? "scrim scrim-top" : "scrim"}
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) {
          // The press must not move the focus: it goes back to the opener.
          event.preventDefault();
          onClose();
        } else event.stopPropagation();
      }}
    >
      {children}
    </div>
  );
}
