import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import type { KeyboardEvent } from "react";
import {
  formatClock,
  formatDuration,
  itemColor,
  plannerActions,
  type Item,
  type PlannerData,
} from "../../planner";
import { CheckButton } from "../../ui/atoms";
import { useUIContext } from "../../ui/ui-context";
import { upNextSubline } from "./model";

export interface UpNextRowProps {
  data: PlannerData;
  item: Item;
  now: number;
}

export function UpNextRow({ data, item, now }: UpNextRowProps) {
  const { openEditor } = useUIContext();
  const open = () => openEditor({ kind: "plan", item });
  const onKeyDown = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === "Enter" && e.target === e.currentTarget) {
      e.preventDefault();
      open();
    }
  };

  // The whole row opens the editor under the pointer; for the keyboard and
  // screen readers its title part is the button, beside the check button
  // rather than around it (a button's content is read as one flat label).
  return (
    <div className="row" onClick={open}>
      <span className="row-time">{formatClock(item.start)}</span>
      <CheckButton
        color={itemColor(data, item)}
        done={item.done}
        label={`标记完成：${item.title}`}
        onToggle={() => {
          plannerActions.toggleDone(item.id);
          announce(resultText.done(item.title, !item.done));
        }}
      />
      <div className="row-main" role="button" tabIndex={0} onKeyDown={onKeyDown}>
        <span className="row-title">{item.title}</span>
        <span className="row-sub">{upNextSubline(data, item, now)}</span>
      </div>
      <span className="row-meta">{formatDuration(item.duration)}</span>
    </div>
  );
}
