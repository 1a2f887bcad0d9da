import { useEffect, useRef, useState, type FormEvent } from "react";
import {
  connectSync,
  disconnectSync,
  isSyncConnected,
  resolveFirstSync,
  syncNow,
  useSyncStatus,
} from "../../sync/engine";
import { getSyncStatus } from "../../sync/status";
import { futureStampsNote, syncStatusLabel } from "../../sync/syncStatusLabel";
import { announce } from "../../ui/announce";
import { copyText } from "../../ui/clipboard";
import { useUIContext } from "../../ui/ui-context";

const tokenPageHost = "github.com";
const tokenPageShown = `${tokenPageHost}/settings/tokens/new?scopes=gist`;
const tokenPageAddress = `https://${tokenPageHost}/settings/tokens/new?scopes=gist&description=Tavrel%20sync`;
const copiedMs = 1_600;
const connectHint =
  "用你 GitHub 里的一个私密 Gist 在手机、iPad、Mac 和 Windows 之间同步。每台设备填一次令牌，令牌只需要 gist 权限。";

/**
 * A sync asked for by hand says that it worked, even when it ends as the run
 * before did (failures are announced by the app shell).
 */
function announceManualResult(): void {
  const status = getSyncStatus();
  if (status.phase === "idle") announce(syncStatusLabel("idle", status.lastSync));
}

/** The sync tile: connect with a token, answer the first-sync question, sync, disconnect. */
export function SyncPanel() {
  const status = useSyncStatus();
  const { confirm } = useUIContext();
  const [token, setToken] = useState("");
  const [copied, setCopied] = useState(false);
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Asked on every render, so a connect or disconnect switches the blocks at once.
  const connected = isSyncConnected();
  const { phase } = status;

  // An action can take its own control away (the form while a connect runs,
  // 立即同步 while a run lasts, the question once answered). The tile holds
  // the focus meanwhile, and hands it to the control the next phase offers
  // (marked data-resume) instead of letting it fall out of the tile.
  const tile = useRef<HTMLDivElement>(null);
  const holdFocus = () => {
    const el = tile.current;
    if (el && el.contains(document.activeElement)) el.focus();
  };
  const resumeFocus = () => {
    const el = tile.current;
    if (!el || document.activeElement !== el || getSyncStatus().phase === "syncing") return;
    el.querySelector<HTMLElement>("[data-resume]:not(:disabled)")?.focus();
  };
  useEffect(resumeFocus, [phase, connected]);

  useEffect(
    () => () => {
      if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const copyLink = async () => {
    if (!(await copyText(tokenPageAddress))) return;
    setCopied(true);
    if (copiedTimer.current !== null) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => {
      copiedTimer.current = null;
      setCopied(false);
    }, copiedMs);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const text = token;
    if (!text.trim()) return;
    // The token lives in the field only until it is handed to the engine.
    setToken("");
    holdFocus();
    void Promise.resolve(connectSync(text)).finally(resumeFocus);
  };

  const askDisconnect = () =>
    confirm({
      title: "断开同步？",
      message: "本机数据会保留，只是不再和其他设备同步。令牌会从这台设备上删除。",
      action: "断开",
      destructive: true,
      onConfirm: () => void disconnectSync(),
    });

  return (
    <div className="sync" role="group" aria-label="同步" tabIndex={-1} ref={tile}>
      <div className="sync-head">
        <span>同步</span>
        <span className={`sync-status is-${phase}`}>
          <span className="sync-dot" />
          {syncStatusLabel(phase, status.lastSync)}
          {phase === "idle" && futureStampsNote(status.futureStamps)}
        </span>
      </div>

      {!connected && phase !== "syncing" && (
        <>
          <p className="form-hint">{connectHint}</p>
          <div className="sync-link">
            <code>{tokenPageShown}</code>
            <button type="button" className="btn-text" onClick={() => void copyLink()}>
              {copied ? "已复制" : "复制链接"}
            </button>
          </div>
          <form className="sync-connect" onSubmit={submit}>
            <input
              className="input"
              type="password"
              placeholder="粘贴 GitHub 令牌"
              aria-label="GitHub 令牌"
              data-resume=""
              autoComplete="off"
              spellCheck={false}
              value={token}
              onChange={(event) => setToken(event.target.value)}
            />
            <button type="submit" className="btn-primary btn-sm" disabled={!token.trim()}>
              连接
            </button>
          </form>
        </>
      )}

      {phase === "needsChoice" && (
        <>
          <div className="sync-question">云端已经有一份数据。这台设备怎么处理？</div>
          <p className="form-hint">如果这台设备上只是示例数据，选「用云端替换本机」，避免重复。</p>
          <div className="setting-actions">
            <button
              type="button"
              className="btn-primary btn-sm"
              data-resume=""
              onClick={() => {
                holdFocus();
                void Promise.resolve(resolveFirstSync(true)).finally(resumeFocus);
              }}
            >
              用云端替换本机
            </button>
            <button
              type="button"
              className="btn-secondary"
              onClick={() => {
                holdFocus();
                void Promise.resolve(resolveFirstSync(false)).finally(resumeFocus);
              }}
            >
              合并两边
            </button>
          </div>
        </>
      )}

      {connected && phase !== "needsChoice" && (
        <div className="setting-actions">
          <button
            type="button"
            className="btn-secondary"
            disabled={phase === "syncing"}
            data-resume=""
            onClick={() => {
              holdFocus();
              void Promise.resolve(syncNow({ byUser: true }))
                .then(announceManualResult)
                .finally(resumeFocus);
            }}
          >
            立即同步
          </button>
          <button type="button" className="btn-secondary is-danger" onClick={askDisconnect}>
            断开
          </button>
        </div>
      )}

      {phase === "failed" && status.error && <div className="sync-error">{status.error}</div>}
    </div>
  );
}
