// Notices about the stored data, under the toolbar: a write that has not landed (it stays
// until a retry stores it), a stored document that could not be read at all (it stays while
// the page works in memory only) and, once, where an unreadable stored document was set aside.
import { useEffect } from "react";
import {
  dismissSetAside,
  unreadableCauseText,
  useSetAsideKey,
  useStorageProblem,
  useUnreadableDocument,
  type UnreadableDocument,
} from "../../planner";
import { announce } from "../../ui/announce";

export function setAsideText(key: string): string {
  return `没能读出保存的数据。原来的内容没有删除，原样留在「${key}」里；现在显示的是示例数据。`;
}

export function unreadableDocumentText({ key, cause }: UnreadableDocument): string {
  return `没能读出保存的数据（${unreadableCauseText(cause)}）。原来的数据「${key}」没有改动，程序也不会覆盖它；现在显示的是示例数据，这里的修改不会保存。排除原因后重新打开程序，就能读出原来的数据。`;
}

export function StorageNotices() {
  const problem = useStorageProblem();
  const setAside = useSetAsideKey();
  const unreadable = useUnreadableDocument();
  const unreadableText = unreadable ? unreadableDocumentText(unreadable) : "";
  useEffect(() => announce(unreadableText), [unreadableText]);
  // Said once through the app's live region when they appear, not again on every render.
  const problemText = problem?.text ?? "";
  useEffect(() => announce(problemText), [problemText]);
  useEffect(() => announce(setAside ? setAsideText(setAside) : ""), [setAside]);
  if (!problem && !setAside && !unreadable) return null;
  return (
    <div className="storage-notices">
      {unreadable && <p className="storage-notice is-error is-unreadable">{unreadableText}</p>}
      {problem && <p className="storage-notice is-error">{problem.text}</p>}
      {setAside && (
        <p className="storage-notice">
          <span>{setAsideText(setAside)}</span>
          <button type="button" className="btn-text" onClick={dismissSetAside}>
            知道了
          </button>
        </p>
      )}
    </div>
  );
}
