import { useData, type Term } from "../../planner";
import { localDateText, sortedTerms, termRuns } from "./terms";

/** The terms in the settings, each opening the terms editor. */
export function TermList({ onEdit }: { onEdit: (term: Term | null) => void }) {
  const data = useData();
  const today = localDateText();
  const terms = sortedTerms(data.terms);

  return (
    <div className="terms">
      <div className="sync-head">
        <span>学期与课表</span>
        <button type="button" className="btn-text" onClick={() => onEdit(null)}>
          + 新学期
        </button>
      </div>
      {terms.length === 0 ? (
        <p className="form-hint">还没有学期。加一个学期并填每周课表，课会按日期自动排进日历。</p>
      ) : null}
      {terms.map((term) => {
        const slots = data.slots.filter((s) => s.termId === term.id).length;
        return (
          <button key={term.id} type="button" className="term-row" onClick={() => onEdit(term)}>
            <span className="term-main">
              <span className="term-name">
                <b>{term.name}</b>
                {termRuns(term, today) ? <span className="term-now">进行中</span> : null}
              </span>
              <span className="term-dates">
                {term.startDate} → {term.endDate} · 每周 {slots} 节课
              </span>
            </span>
            <span className="term-edit">编辑</span>
          </button>
        );
      })}
    </div>
  );
}
