import type { UIContext } from "../../ui/ui-context";

/** The record as the document holds it now, else as the request gave it. */
export function storedRecord<T extends { id: string }>(list: readonly T[], record: T): T {
  return list.find((r) => r.id === record.id) ?? record;
}

/** Asks before deleting a record; confirming deletes it and closes the editor. */
export function askToDelete(
  confirm: UIContext["confirm"],
  question: { title: string; message: string },
  remove: () => void,
  close: () => void,
): void {
  confirm({
    ...question,
    action: "删除",
    destructive: true,
    onConfirm: () => {
      remove();
      close();
    },
  });
}
