import { resultText } from "../../ui/results";
import { announce } from "../../ui/announce";
import { useState } from "react";
import {
  addDays,
  atMinuteOfDay,
  getData,
  newId,
  plannerActions,
  subjectOf,
  toDateInput,
  useData,
} from "../../planner";
import { DateField } from "../../ui/DateField";
import { useUIContext } from "../../ui/ui-context";
import { askToDelete, storedRecord } from "./askToDelete";
import { SheetFrame } from "./SheetFrame";
import { SubjectSelect } from "./SubjectSelect";
import { parseDateInput, quizTitle } from "./fields";
import type { EditorRequest } from "../../ui/ui-context";

export function QuizEditor({ request, onClose }: { request: EditorRequest; onClose: () => void }) {
  const data = useData();
  const { now, confirm } = useUIContext();
  const quiz = request.quiz;

  const [name, setName] = useState(() => quiz?.title ?? "");
  const [subjectId, setSubjectId] = useState<string | null>(() => quiz?.subjectId ?? null);
  const [date, setDate] = useState(() => quiz?.date ?? atMinuteOfDay(addDays(now, 7), 540));
  const [readiness, setReadiness] = useState(() => quiz?.readiness ?? 0);

  const canSave = name.trim() !== "" || subjectOf(data, subjectId) !== undefined;

  const save = () => {
    const title = quizTitle(data, name, subjectId);
    plannerActions.saveQuiz({
      id: quiz?.id ?? newId(),
      title,
      subjectId,
      date,
      readiness,
    });
    onClose();
    announce(resultText.saved(title));
  };

  const askDelete = quiz
    ? () =>
        askToDelete(
          confirm,
          { title: "删除这场小测？", message: storedRecord(data.quizzes, quiz).title },
          () => {
            const { title } = storedRecord(getData().quizzes, quiz);
            plannerActions.deleteQuiz(quiz.id);
            announce(resultText.deleted(title));
          },
          onClose,
        )
    : undefined;

  return (
    <SheetFrame
      title={quiz ? "编辑小测" : "新小测"}
      onClose={onClose}
      onSave={save}
      canSave={canSave}
      onDelete={askDelete}
    >
      <label className="field">
        <span>课程</span>
        <SubjectSelect subjects={data.subjects} value={subjectId} onChange={setSubjectId} />
      </label>
      <input
        className="input"
        placeholder="名称，比如「AI 导论小测」"
        value={name}
        onChange={(e) => setName(e.target.value)}
        autoFocus
      />
      <label className="field">
        <span>日期</span>
        <DateField
          className="input"
          type="date"
          value={toDateInput(date)}
          read={parseDateInput}
          onCommit={setDate}
        />
      </label>
      <label className="field">
        <span>{`准备度 ${Math.round(readiness * 100)}%`}</span>
        <input
          className="range"
          type="range"
          min={0}
          max={1}
          step={0.05}
          value={readiness}
          onChange={(e) => {
            const next = Number(e.target.value);
            if (Number.isFinite(next)) setReadiness(Math.min(1, Math.max(0, next)));
          }}
        />
      </label>
      <p className="form-hint">凭感觉填就好，每复习一次往上拉一点。</p>
    </SheetFrame>
  );
}
