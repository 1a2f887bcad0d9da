import type { Subject } from "../../planner";

/**
 * The "归属" / "课程" drop-down: "无" and then every subject in document
 * order. A reference to a subject that no longer exists shows as "无" but is
 * kept until the user picks something else.
 */
export function SubjectSelect({
  subjects,
  value,
  onChange,
}: {
  subjects: readonly Subject[];
  value: string | null;
  onChange: (subjectId: string | null) => void;
}) {
  const shown = value !== null && subjects.some((s) => s.id === value) ? value : "";
  return (
    <select className="input" value={shown} onChange={(e) => onChange(e.target.value || null)}>
      <option value="">无</option>
      {subjects.map((s) => (
        <option key={s.id} value={s.id}>
          {s.name}
        </option>
      ))}
    </select>
  );
}
