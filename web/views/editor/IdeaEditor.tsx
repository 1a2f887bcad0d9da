import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import { useState } from "react";
import { plannerActions } from "../../planner";
import { SheetFrame } from "./SheetFrame";

export function IdeaEditor({ onClose }: { onClose: () => void }) {
  const [text, setText] = useState("");

  const save = () => {
    plannerActions.addIdea(text.trim());
    onClose();
    announce(resultText.ideaAdded);
  };

  // Ideas are deleted on the Ideas page, so there is no delete here.
  return (
    <SheetFrame title="新想法" onClose={onClose} onSave={save} canSave={text.trim() !== ""}>
      <textarea
        className="input textarea"
        rows={4}
        placeholder="冒出什么念头了？"
        value={text}
        onChange={(e) => setText(e.target.value)}
        autoFocus
      />
      <p className="form-hint">先记下，专注结束后再处理。</p>
    </SheetFrame>
  );
}
