import { useState } from "react";
import { addDays, formatMonthDay, useData, weekStart, type Term } from "../../planner";
import { Segmented } from "../../ui/atoms";
import { useUIContext } from "../../ui/ui-context";
import { TermEditor } from "../terms";
import { StatsSettings } from "./StatsSettings";
import { WeekCalendar } from "./WeekCalendar";

type WeekView = "calendar" | "stats";

const viewOptions: readonly { value: WeekView; label: string }[] = [
  { value: "calendar", label: "日程" },
  { value: "stats", label: "统计与设置" },
];

/** What the terms editor is open on: a term, or null for a new one. */
interface TermRequest {
  term: Term | null;
}

/** The "本周" tab: the week calendar, or the statistics and settings. */
export function WeekPage() {
  const data = useData();
  const { now } = useUIContext();
  const [view, setView] = useState<WeekView>("calendar");
  const [termRequest, setTermRequest] = useState<TermRequest | null>(null);
  const monday = weekStart(now);

  return (
    <div className={view === "calendar" ? "page page-wide" : "page page-stats"}>
      <div className="page-head page-head-row">
        <div>
          <div className="eyebrow">
            {formatMonthDay(monday)} – {formatMonthDay(addDays(monday, 6))}
          </div>
          <h1 className="page-title">本周</h1>
        </div>
        <Segmented value={view} options={viewOptions} onChange={setView} />
      </div>
      {termRequest ? (
        <TermEditor
          key={termRequest.term?.id ?? ""}
          term={termRequest.term}
          onClose={() => setTermRequest(null)}
        />
      ) : null}
      {view === "calendar" ? (
        <WeekCalendar data={data} />
      ) : (
        <StatsSettings onEditTerm={(term) => setTermRequest({ term })} />
      )}
    </div>
  );
}
