import { resultText } from "../../ui/results";
import { announce, useSettledAnnounce } from "../../ui/announce";
import type { CSSProperties, ReactNode } from "react";
import {
  formatDuration,
  formatHoursMinutes,
  plannerActions,
  useData,
  type Settings,
  type Term,
} from "../../planner";
import { TimeInput } from "../../ui/TimeInput";
import { useUIContext } from "../../ui/ui-context";
import { TermList } from "../terms";
import { useUpdateState } from "../update";
import { SleepBar } from "./SleepBar";
import { SyncPanel } from "./SyncPanel";
import { UpdatePanel } from "../update/panel";
import { goalDown, goalUp } from "./settings";

/** Entry order of the first tile; the statistics above take 0 to 4. */
const firstTileIndex = 5;

function Tile({ index, wide, children }: { index: number; wide?: boolean; children: ReactNode }) {
  return (
    <div
      className={wide ? "card tile tile-wide reveal lift" : "card tile reveal lift"}
      style={{ "--i": index } as CSSProperties}
    >
      {children}
    </div>
  );
}

function setGoal(goal: number): void {
  plannerActions.setSettings({ goal });
  announce(resultText.goal(goal));
}

function GoalTile({ goal, index }: { goal: number; index: number }) {
  return (
    <Tile index={index}>
      <div className="label">每天专注目标</div>
      <div className="goal">
        <button
          type="button"
          className="round-step"
          aria-label="减少"
          onClick={() => setGoal(goalDown(goal))}
        >
          −
        </button>
        {/* Keyed by the value so its pop plays again at every change. */}
        <strong key={goal} className="pop">
          {formatDuration(goal)}
        </strong>
        <button
          type="button"
          className="round-step"
          aria-label="增加"
          onClick={() => setGoal(goalUp(goal))}
        >
          +
        </button>
      </div>
      <div className="tile-hint">每周目标 {formatHoursMinutes(goal * 7)}，30 分钟一档</div>
    </Tile>
  );
}

function TimeField({
  label,
  member,
  value,
}: {
  label: string;
  member: "bedtime" | "wake";
  value: number;
}) {
  const announceSettled = useSettledAnnounce();
  return (
    <label>
      <span>{label}</span>
      <TimeInput
        minutes={value}
        onCommit={(minutes) => {
          const changed = minutes !== value;
          plannerActions.setSettings({ [member]: minutes });
          if (changed) announceSettled(resultText.clock(label, minutes));
        }}
      />
    </label>
  );
}

function SleepTile({ settings, index }: { settings: Settings; index: number }) {
  return (
    <Tile index={index}>
      <div className="label">作息</div>
      <SleepBar bedtime={settings.bedtime} wake={settings.wake} />
      <div className="sleep-inputs">
        <TimeField label="睡觉" member="bedtime" value={settings.bedtime} />
        <TimeField label="起床" member="wake" value={settings.wake} />
      </div>
    </Tile>
  );
}

function DataTile({ index }: { index: number }) {
  const { confirm } = useUIContext();
  return (
    <Tile index={index}>
      <div className="label">数据</div>
      <div className="tile-hint">
        示例数据用来试用；清空会删除这台设备上的全部内容，连着同步时其他设备也会一起清空。
      </div>
      <div className="setting-actions">
        <button
          type="button"
          className="btn-secondary"
          onClick={() =>
            confirm({
              title: "载入示例数据？",
              message: "会在现有数据之外再加入一套示例课程和安排。",
              action: "载入",
              destructive: false,
              onConfirm: () => {
                plannerActions.loadSample();
                announce(resultText.sampleLoaded);
              },
            })
          }
        >
          载入示例数据
        </button>
        <button
          type="button"
          className="btn-secondary is-danger"
          onClick={() =>
            confirm({
              title: "清空全部数据？",
              message:
                "课程、安排、小测、想法和专注记录都会被删除，无法恢复。连着同步时，其他设备上的也会一起删除。",
              action: "清空",
              destructive: true,
              onConfirm: () => {
                plannerActions.wipe();
                announce(resultText.wiped);
              },
            })
          }
        >
          清空全部
        </button>
      </div>
    </Tile>
  );
}

/** The settings under the week statistics: goal, sleep, terms, sync, update and data. */
export function SettingsTiles({ onEditTerm }: { onEditTerm: (term: Term | null) => void }) {
  const { settings } = useData();
  const update = useUpdateState();
  return (
    <div className="tiles">
      <GoalTile goal={settings.goal} index={firstTileIndex} />
      <SleepTile settings={settings} index={firstTileIndex + 1} />
      <Tile index={firstTileIndex + 2} wide>
        <TermList onEdit={onEditTerm} />
      </Tile>
      <Tile index={firstTileIndex + 3}>
        <SyncPanel />
      </Tile>
      {/* Only the desktop host can update the app; elsewhere the grid closes up. */}
      {update.phase !== "unsupported" ? (
        <Tile index={firstTileIndex + 4}>
          <UpdatePanel />
        </Tile>
      ) : null}
      <DataTile index={firstTileIndex + 5} />
    </div>
  );
}
