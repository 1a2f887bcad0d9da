import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import { useId, useState } from "react";
import {
  formatDuration,
  isLessonId,
  itemKindLabels,
  getData,
  newId,
  plannerActions,
  toDateTimeInput,
  useData,
} from "../../planner";
import type { ItemKind } from "../../planner";
import { Segmented } from "../../ui/atoms";
import { DateField } from "../../ui/DateField";
import { useUIContext } from "../../ui/ui-context";
import { askToDelete, storedRecord } from "./askToDelete";
import { SheetFrame } from "./SheetFrame";
import { SubjectSelect } from "./SubjectSelect";
import {
  clampDuration,
  cutPrefill,
  durationChips,
  formatEndClock,
  maxDuration,
  minDuration,
  nextHalfHour,
  parseDateTimeInput,
} from "./fields";
import type { EditorRequest } from "../../ui/ui-context";

const kindOptions = (Object.keys(itemKindLabels) as ItemKind[]).map((value) => ({
  value,
  label: itemKindLabels[value],
}));

const kindHints: Record<ItemKind, string> = {
  focus: "专注会计入当天的专注时长。",
  lesson: "上课时间过了会自动算完成。",
  life: "生活琐事，不计入专注。",
};

const lessonWarning =
  "这节课来自学期课表：改时间或删除请到 本周 › 统计与设置 › 学期与课表，否则下次改课表时会被覆盖。";

export function PlanEditor({ request, onClose }: { request: EditorRequest; onClose: () => void }) {
  const data = useData();
  const { now, confirm } = useUIContext();
  const item = request.item;
  const durationLabel = useId();

  // Filled once on mount; nothing reaches the document before a save.
  const [title, setTitle] = useState(() => item?.title ?? cutPrefill(request.prefill ?? ""));
  const [note, setNote] = useState(() => item?.note ?? "");
  const [kind, setKind] = useState<ItemKind>(() => item?.kind ?? "focus");
  const [subjectId, setSubjectId] = useState<string | null>(() => item?.subjectId ?? null);
  const [start, setStart] = useState(() => item?.start ?? nextHalfHour(now));
  const [durationText, setDurationText] = useState(() => String(item?.duration ?? 25));
  const [done, setDone] = useState(() => item?.done ?? false);

  // The text stays as typed while the field is edited; the value used
  // everywhere else is always within the limits.
  const duration = clampDuration(durationText);
  const lesson = item !== undefined && isLessonId(item.id);
  const canSave = title.trim() !== "";

  const save = () => {
    plannerActions.saveItem({
      id: item?.id ?? newId(),
      title: title.trim(),
      note: note.trim(),
      kind,
      subjectId,
      start,
      duration,
      done,
    });
    if (request.ideaId) plannerActions.deleteIdea(request.ideaId);
    onClose();
    announce(resultText.saved(title.trim()));
  };

  const askDelete =
    item && !lesson
      ? () =>
          askToDelete(
            confirm,
            { title: "删除这项安排？", message: storedRecord(data.items, item).title },
            () => {
              plannerActions.deleteItem(item.id);
              announce(resultText.deleted(storedRecord(getData().items, item).title));
            },
            onClose,
          )
      : undefined;

  return (
    <SheetFrame
      title={item ? "编辑安排" : "新安排"}
      onClose={onClose}
      onSave={save}
      canSave={canSave}
      onDelete={askDelete}
    >
      <input
        className="input input-lg"
        placeholder="要做什么"
        value={title}
        onChange={(e) => setTitle(e.target.value)}
        autoFocus
      />
      <input
        className="input"
        placeholder="备注（可选）"
        value={note}
        onChange={(e) => setNote(e.target.value)}
      />
      <div className="field">
        <span>类型</span>
        <Segmented value={kind} options={kindOptions} onChange={setKind} size="sm" label="类型" />
      </div>
      <label className="field">
        <span>归属</span>
        <SubjectSelect subjects={data.subjects} value={subjectId} onChange={setSubjectId} />
      </label>
      <label className="field">
        <span>开始</span>
        <DateField
          className="input"
          type="datetime-local"
          value={toDateTimeInput(start)}
          read={parseDateTimeInput}
          onCommit={setStart}
        />
      </label>
      <div className="field">
        <span id={durationLabel}>时长</span>
        <div className="chips">
          {durationChips.map((m) => (
            <button
              key={m}
              type="button"
              className={m === duration ? "chip-btn is-on" : "chip-btn"}
              aria-pressed={m === duration}
              aria-label={`${m} 分钟`}
              onClick={() => setDurationText(String(m))}
            >
              {m}
            </button>
          ))}
          <input
            className="input input-num"
            type="number"
            min={minDuration}
            max={maxDuration}
            step={5}
            aria-labelledby={durationLabel}
            value={durationText}
            onChange={(e) => setDurationText(e.target.value)}
            onBlur={() => setDurationText(String(duration))}
          />
          <span>{formatDuration(duration)}</span>
        </div>
      </div>
      {item ? (
        <label className="field field-toggle">
          <span>已完成</span>
          <input type="checkbox" checked={done} onChange={(e) => setDone(e.target.checked)} />
        </label>
      ) : null}
      {lesson ? <p className="form-hint form-hint-warn">{lessonWarning}</p> : null}
      <p className="form-hint">
        {kindHints[kind]}结束于 {formatEndClock(start + duration * 60_000)}
      </p>
    </SheetFrame>
  );
}
