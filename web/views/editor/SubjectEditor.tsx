import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import { useState } from "react";
import type { CSSProperties } from "react";
import {
  getData,
  newId,
  plannerActions,
  subjectKindLabels,
  subjectPalette,
  useData,
} from "../../planner";
import type { SubjectKind } from "../../planner";
import { Segmented } from "../../ui/atoms";
import { useUIContext } from "../../ui/ui-context";
import { askToDelete, storedRecord } from "./askToDelete";
import { SheetFrame } from "./SheetFrame";
import { defaultSubjectColor, nextSubjectOrder } from "./fields";
import type { EditorRequest } from "../../ui/ui-context";

const kindOptions = (Object.keys(subjectKindLabels) as SubjectKind[]).map((value) => ({
  value,
  label: subjectKindLabels[value],
}));

const kindHints: Record<SubjectKind, string> = {
  hobby: "爱好没有考试，几天没碰会在今天页提醒你。",
  course: "课程可以挂小测，今天页会倒计时。",
};

export function SubjectEditor({
  request,
  onClose,
}: {
  request: EditorRequest;
  onClose: () => void;
}) {
  const data = useData();
  const { confirm } = useUIContext();
  const subject = request.subject;

  const [name, setName] = useState(() => subject?.name ?? "");
  const [kind, setKind] = useState<SubjectKind>(() => subject?.kind ?? "course");
  // A colour from outside the palette stays until a swatch is chosen.
  const [color, setColor] = useState(() => subject?.color ?? defaultSubjectColor(data.subjects));

  const save = () => {
    plannerActions.saveSubject({
      id: subject?.id ?? newId(),
      name: name.trim(),
      kind,
      color,
      order: subject?.order ?? nextSubjectOrder(data.subjects),
    });
    onClose();
    announce(resultText.saved(name.trim()));
  };

  const askDelete = subject
    ? () =>
        askToDelete(
          confirm,
          {
            title: `删除「${storedRecord(data.subjects, subject).name}」？`,
            message: "相关的安排和小测会保留，但不再归属这门课。",
          },
          () => {
            const stored = storedRecord(getData().subjects, subject);
            plannerActions.deleteSubject(subject.id);
            announce(resultText.deleted(stored.name));
          },
          onClose,
        )
    : undefined;

  return (
    <SheetFrame
      title={subject ? "编辑课程" : "新课程或爱好"}
      onClose={onClose}
      onSave={save}
      canSave={name.trim() !== ""}
      onDelete={askDelete}
    >
      <input
        className="input input-lg"
        placeholder="名称，比如「高等数学」"
        value={name}
        onChange={(e) => setName(e.target.value)}
        autoFocus
      />
      <div className="field">
        <span>类型</span>
        <Segmented value={kind} options={kindOptions} onChange={setKind} size="sm" label="类型" />
      </div>
      <div className="field">
        <span>颜色</span>
        <div className="swatches">
          {subjectPalette.map((c) => (
            <button
              key={c}
              type="button"
              className={c.toUpperCase() === color.toUpperCase() ? "swatch is-on" : "swatch"}
              style={{ background: c } as CSSProperties}
              aria-label={`颜色 ${c}`}
              aria-pressed={c.toUpperCase() === color.toUpperCase()}
              onClick={() => setColor(c)}
            />
          ))}
        </div>
      </div>
      <p className="form-hint">{kindHints[kind]}</p>
    </SheetFrame>
  );
}
