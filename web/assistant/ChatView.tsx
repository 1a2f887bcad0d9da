import { useEffect, useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { isSyncConnected, useSyncStatus } from "../sync/engine";
import {
  checkLink,
  retryLast,
  sendMessage,
  setAssistantOpen,
  stopReply,
  useAssistant,
} from "./store";

export const examplePrompts = [
  "帮我排一下明天",
  "我有个想法：周末花两小时把 KSP 第二周做完",
  "下周有哪些小测，帮我安排复习",
];

const syncWarning =
  "这台设备还没连接同步：OpenClaw 改的日程要连接同步后才会出现在这里（本周 › 设置 › 同步）。";

/** The conversation with the agent, and the field to write in. */
export function ChatView({ takeFocus = true }: { takeFocus?: boolean }) {
  const { messages, sending, link } = useAssistant();
  // Re-rendered on sync changes so the warning follows the connection.
  useSyncStatus();
  const [draft, setDraft] = useState("");
  const listRef = useRef<HTMLDivElement>(null);
  const fieldRef = useRef<HTMLTextAreaElement>(null);

  useEffect(() => {
    if (takeFocus) fieldRef.current?.focus();
    // Only when the view is first shown.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const list = listRef.current;
    if (list) list.scrollTop = list.scrollHeight;
  }, [messages]);

  const send = (text: string) => {
    if (text.trim() === "" || sending) return;
    void sendMessage(text);
    setDraft("");
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    send(draft);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
      event.preventDefault();
      send(draft);
    } else if (event.key === "Escape") {
      event.preventDefault();
      setAssistantOpen(false);
    }
  };

  const last = messages[messages.length - 1];
  const showRetry = !sending && messages.length >= 2 && last?.error === true;

  return (
    <>
      {link.s === "failed" && (
        <div className="assist-down">
          <span>{link.why}</span>
          <button type="button" onClick={() => void checkLink(true)}>
            重试
          </button>
        </div>
      )}
      <div className="assist-list" ref={listRef}>
        {messages.length === 0 && (
          <div className="assist-empty">
            <p>让 OpenClaw 帮你排日程，或者把新想法放进计划。</p>
            {examplePrompts.map((prompt) => (
              <button
                key={prompt}
                type="button"
                className="assist-example"
                onClick={() => send(prompt)}
              >
                {prompt}
              </button>
            ))}
            {!isSyncConnected() && <p className="assist-warn">{syncWarning}</p>}
          </div>
        )}
        {messages.map((message, index) => {
          const classes = ["assist-msg", message.role === "user" ? "is-user" : "is-assistant"];
          if (message.error) classes.push("is-error");
          const typing = sending && index === messages.length - 1 && message.text === "";
          return (
            <div key={index} className={classes.join(" ")}>
              {typing ? (
                <span className="assist-typing" role="status" aria-label="正在回复">
                  <i />
                  <i />
                  <i />
                </span>
              ) : (
                message.text
              )}
            </div>
          );
        })}
        {showRetry && (
          <button type="button" className="assist-retry" onClick={retryLast}>
            ↻ 再发一次
          </button>
        )}
      </div>
      <form className="assist-input" onSubmit={onSubmit}>
        <textarea
          ref={fieldRef}
          rows={1}
          value={draft}
          placeholder={sending ? "OpenClaw 正在处理…" : "说点什么，回车发送"}
          onChange={(event) => setDraft(event.target.value)}
          onKeyDown={onKeyDown}
        />
        {sending ? (
          <button
            key="stop"
            type="button"
            className="assist-send"
            aria-label="停止"
            title="停止"
            onClick={stopReply}
          >
            ■
          </button>
        ) : (
          <button
            key="send"
            type="submit"
            className="assist-send"
            aria-label="发送"
            disabled={draft.trim() === ""}
          >
            ↑
          </button>
        )}
      </form>
    </>
  );
}
