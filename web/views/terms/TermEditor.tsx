import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import { useId, useState } from "react";
import { createPortal } from "react-dom";
import { newId, plannerActions, useData, type Slot, type Term } from "../../planner";
import { Scrim } from "../../ui/Scrim";
import { SheetFoot, SheetHead, useSheetDialog, useSubmitOnce } from "../../ui/sheet";
import { DateField, readDateText } from "../../ui/DateField";
import { TimeInput } from "../../ui/TimeInput";
import { useUIContext } from "../../ui/ui-context";
import {
  draftWeeks,
  isDraftValid,
  isTermTooLong,
  nextRow,
  termDraft,
  termTooLongText,
  weekdayLabels,
  type TermDraft,
} from "./terms";

/**
 * A term date field's text as the draft keeps it: a whole date, or empty for a field that was
 * cleared altogether; a field still half typed reads empty too but is left alone.
 */
function readTermDate(text: string, field: HTMLInputElement): string | null {
  if (text === "") return field.validity.badInput ? null : "";
  return readDateText(text) ? text : null;
}

export interface TermEditorProps {
  /** The term to edit, or null for a new one. */
  term: Term | null;
  onClose: () => void;
}

/**
 * The sheet that edits one term's name, dates and weekly timetable. It works
 * on a copy of its own; nothing reaches the document before "保存". Mounted on
 * the body so that no transformed ancestor captures its fixed backdrop.
 */
export function TermEditor({ term, onClose }: TermEditorProps) {
  return createPortal(<TermSheet term={term} onClose={onClose} />, document.body);
}

function TermSheet({ term, onClose }: TermEditorProps) {
  const data = useData();
  const { confirm } = useUIContext();
  const [draft, setDraft] = useState<TermDraft>(() => termDraft(data, term));
  const headingId = useId();
  // A new term starts in its name field; an existing one opens on the sheet itself.
  const dialog = useSheetDialog(onClose, headingId, term !== null);

  const valid = isDraftValid(draft);
  const weeks = draftWeeks(draft.startDate, draft.endDate);

  const changeRow = (index: number, change: Partial<Slot>) =>
    setDraft((d) => ({
      ...d,
      rows: d.rows.map((r, i) => (i === index ? { ...r, ...change } : r)),
    }));
  const dropRow = (index: number) =>
    setDraft((d) => ({ ...d, rows: d.rows.filter((_, i) => i !== index) }));
  const addRow = () =>
    setDraft((d) => ({ ...d, rows: [...d.rows, nextRow(data, d.rows, term?.id ?? "")] }));

  const save = useSubmitOnce(valid, () => {
    const id = term?.id ?? newId();
    plannerActions.saveTerm({
      id,
      name: draft.name.trim(),
      startDate: draft.startDate,
      endDate: draft.endDate,
    });
    plannerActions.setSlots(id, draft.rows);
    onClose();
    announce(resultText.saved(draft.name.trim()));
  });

  const askToDelete = () => {
    if (!term) return;
    const stored = data.terms.find((t) => t.id === term.id) ?? term;
    confirm({
      title: `删除「${stored.name}」？`,
      message: "这个学期的课表和它生成的所有课都会删除。其他安排保留。",
      action: "删除",
      destructive: true,
      onConfirm: () => {
        plannerActions.deleteTerm(term.id);
        onClose();
        announce(resultText.deleted(stored.name));
      },
    });
  };

  return (
    <Scrim onClose={onClose}>
      <div className="sheet sheet-wide" {...dialog}>
        <form className="form term-form" onSubmit={save} noValidate>
          <SheetHead id={headingId} title={term ? "编辑学期" : "新学期"} />
          <input
            className="input input-lg"
            aria-label="学期名称"
            placeholder="学期名称，比如「2027 一月学期」"
            value={draft.name}
            autoFocus={!term}
            onChange={(e) => setDraft((d) => ({ ...d, name: e.target.value }))}
          />
          <div className="field">
            <span>上课日期</span>
            <DateField
              type="date"
              className="input"
              aria-label="开始日期"
              value={draft.startDate}
              read={readTermDate}
              onCommit={(startDate) => setDraft((d) => ({ ...d, startDate }))}
            />
            <span className="field-to">到</span>
            <DateField
              type="date"
              className="input"
              aria-label="结束日期"
              value={draft.endDate}
              read={readTermDate}
              onCommit={(endDate) => setDraft((d) => ({ ...d, endDate }))}
            />
          </div>
          {isTermTooLong(draft.startDate, draft.endDate) && (
            <p className="form-hint is-error" role="alert">
              {termTooLongText}
            </p>
          )}
          <p className="form-hint">
            约 {weeks}{" "}
            周。课表里的每节课会在这段日期内每周重复；改日期或课表后，所有课会自动重新生成，已勾选的完成状态会保留。
          </p>
          <div className="section-head">
            <h3>每周课表</h3>
            <span>{draft.rows.length} 节</span>
          </div>
          {draft.rows.length > 0 ? (
            <div className="slots">
              {draft.rows.map((row, index) => (
                <div key={row.id} className="slot-row">
                  <select
                    className="input"
                    aria-label={`星期（第 ${index + 1} 节）`}
                    value={row.weekday}
                    onChange={(e) => changeRow(index, { weekday: Number(e.target.value) })}
                  >
                    {weekdayLabels.map((label, i) => (
                      <option key={label} value={i + 1}>
                        {label}
                      </option>
                    ))}
                  </select>
                  <TimeInput
                    className="input"
                    aria-label={`开始（第 ${index + 1} 节）`}
                    minutes={row.start}
                    onCommit={(start) => changeRow(index, { start })}
                  />
                  <TimeInput
                    className="input"
                    aria-label={`结束（第 ${index + 1} 节）`}
                    minutes={row.end}
                    onCommit={(end) => changeRow(index, { end })}
                  />
                  <select
                    className="input"
                    aria-label={`课程（第 ${index + 1} 节）`}
                    value={row.subjectId ?? ""}
                    onChange={(e) => changeRow(index, { subjectId: e.target.value || null })}
                  >
                    <option value="">（不挂课程）</option>
                    {data.subjects.map((s) => (
                      <option key={s.id} value={s.id}>
                        {s.name}
                      </option>
                    ))}
                  </select>
                  <input
                    className="input"
                    aria-label={`教室（第 ${index + 1} 节）`}
                    placeholder="教室（可选）"
                    value={row.location}
                    onChange={(e) => changeRow(index, { location: e.target.value })}
                  />
                  <button
                    type="button"
                    className="btn-text is-danger"
                    aria-label={`删除这节课（第 ${index + 1} 节）`}
                    onClick={() => dropRow(index)}
                  >
                    删除
                  </button>
                </div>
              ))}
            </div>
          ) : null}
          <button type="button" className="btn-secondary slot-add" onClick={addRow}>
            + 加一节课
          </button>
          <SheetFoot
            canSave={valid}
            onCancel={onClose}
            onDelete={term ? askToDelete : undefined}
            deleteLabel="删除学期"
          />
        </form>
      </div>
    </Scrim>
  );
}
