// Notices about the stored data, under the toolbar: a write that has not landed (it stays
// until a retry stores it) and, once, where an unreadable stored document was set aside.
import { dismissSetAside, useSetAsideKey, useStorageProblem } from "../../planner";

export function setAsideText(key: string): string {
  return `没能读出保存的数据。原来的内容没有删除，原样留在「${key}」里；现在显示的是示例数据。`;
}

export function StorageNotices() {
  const problem = useStorageProblem();
  const setAside = useSetAsideKey();
  if (!problem && !setAside) return null;
  return (
    <div className="storage-notices">
      {problem && (
        <p className="storage-notice is-error" role="alert">
          {problem.text}
        </p>
      )}
      {setAside && (
        <p className="storage-notice" role="status">
          <span>{setAsideText(setAside)}</span>
          <button type="button" className="btn-text" onClick={dismissSetAside}>
            知道了
          </button>
        </p>
      )}
    </div>
  );
}
