import { useCallback, useEffect, useRef } from "react";
import { useUIContext } from "../../ui/ui-context";

/**
 * Leaving the overlay: `close` goes at once; `requestAbandon` first asks,
 * when `worthAsking` says a run would lose enough focus. An open question
 * never outlives the overlay, and `withdrawQuestion` takes it back (time ran
 * out while it was open).
 */
export function useAbandon(onClose: () => void, worthAsking: () => boolean) {
  const { confirm } = useUIContext();
  // Set while our abandon question may be open, so a finish can withdraw it.
  const asking = useRef(false);

  const withdrawQuestion = useCallback(() => {
    if (!asking.current) return;
    asking.current = false;
    confirm(null);
  }, [confirm]);

  // An open question must not outlive the overlay (its item may have vanished).
  useEffect(() => withdrawQuestion, [withdrawQuestion]);

  const close = useCallback(() => {
    withdrawQuestion();
    onClose();
  }, [withdrawQuestion, onClose]);

  const requestAbandon = useCallback(() => {
    if (!worthAsking()) {
      close();
      return;
    }
    asking.current = true;
    confirm({
      title: "放弃这次专注？",
      message: "这段时间不会计入今天的专注。",
      action: "放弃，不记录",
      destructive: true,
      onConfirm: () => {
        asking.current = false;
        onClose();
      },
    });
  }, [close, confirm, onClose, worthAsking]);

  return { close, requestAbandon, withdrawQuestion };
}
