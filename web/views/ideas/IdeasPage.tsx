import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import {
  formatRelativeTime,
  ideasNewestFirst,
  plannerActions,
  useData,
  type Idea,
} from "../../planner";
import { EmptyState, PopupMenu } from "../../ui/atoms";
import { copyText } from "../../ui/clipboard";
import { icons } from "../../ui/icons";
import { useUIContext } from "../../ui/ui-context";

function IdeaCard({ idea, now }: { idea: Idea; now: number }) {
  const { openEditor } = useUIContext();
  return (
    <div className="card idea">
      <div className="idea-main">
        <p>{idea.text}</p>
        <span>{formatRelativeTime(idea.createdAt, now)}</span>
      </div>
      <PopupMenu label="想法操作">
        <button
          type="button"
          onClick={() => openEditor({ kind: "plan", prefill: idea.text, ideaId: idea.id })}
        >
          排进今天…
        </button>
        <button type="button" onClick={() => void copyText(idea.text)}>
          拷贝
        </button>
        <hr />
        <button
          type="button"
          className="is-danger"
          onClick={() => {
            plannerActions.deleteIdea(idea.id);
            announce(resultText.ideaDeleted);
          }}
        >
          删除
        </button>
      </PopupMenu>
    </div>
  );
}

/** The "想法" tab: capture a thought with Enter, then schedule, copy or drop it later. */
export function IdeasPage() {
  const data = useData();
  const { now } = useUIContext();
  const [text, setText] = useState("");
  const field = useRef<HTMLTextAreaElement>(null);
  const empty = text.trim() === "";

  // The field grows with its text; the style sheet caps it and lets it scroll.
  useLayoutEffect(() => {
    const area = field.current;
    if (!area) return;
    area.style.height = "auto";
    area.style.height = `${area.scrollHeight}px`;
  }, [text]);

  const store = () => {
    const trimmed = text.trim();
    if (!trimmed) return;
    plannerActions.addIdea(trimmed);
    setText("");
    announce(resultText.ideaAdded);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey) return;
    // Enter that confirms an input method's composition belongs to the input method.
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    event.preventDefault();
    store();
  };

  return (
    <div className="page page-narrow">
      <div className="page-head">
        <div className="eyebrow">先放这里，稍后再想</div>
        <h1 className="page-title">想法</h1>
      </div>
      <div className="card capture">
        <textarea
          ref={field}
          rows={1}
          autoFocus
          aria-label="新想法"
          placeholder="冒出什么念头了？回车记下"
          value={text}
          onChange={(event) => setText(event.target.value)}
          onKeyDown={onKeyDown}
        />
        <button type="button" className="send" aria-label="记下来" disabled={empty} onClick={store}>
          {icons.arrowUp(15)}
        </button>
      </div>
      {data.ideas.length === 0 ? (
        <div className="card">
          <EmptyState
            title="脑子里很清净"
            subtitle="专注时冒出的念头，先记在这里，不用马上处理。"
          />
        </div>
      ) : (
        <div className="ideas">
          {ideasNewestFirst(data.ideas).map((idea) => (
            <IdeaCard key={idea.id} idea={idea} now={now} />
          ))}
        </div>
      )}
    </div>
  );
}
