import { icons } from "../../ui/icons";
import { focusModes, type FocusModeId, type FocusProps, type StyleVars as Vars } from "./shared";

type ArtPath = { d: string; fill?: string; stroke?: string; width?: number; dash?: string };

const art: Record<FocusModeId, ArtPath[]> = {
  flight: [
    { d: "M6 32 Q32 2 58 20", stroke: "rgba(255,255,255,0.5)", width: 2, dash: "3 4" },
    {
      d: "M30 10 l10 -2 l4 2 l-4 2 Z M34 9 l-3 -6 h2 l5 6 Z M34 11 l-3 6 h2 l5 -6 Z",
      fill: "#fff",
    },
  ],
  launch: [
    { d: "M4 38 Q30 30 60 4", stroke: "rgba(255,255,255,0.35)", width: 1.5, dash: "2 4" },
    { d: "M32 6 C36 10 37 16 36 24 H28 C27 16 28 10 32 6 Z", fill: "#e9edf3" },
    { d: "M28 20 L24 27 H28 Z M36 20 L40 27 H36 Z", fill: "#9aa7b8" },
    { d: "M29 24 H35 L34 27 H30 Z", fill: "#3a4250" },
    { d: "M30 27 Q32 36 34 27 Z", fill: "#ffb15c" },
    { d: "M8 38 H56", stroke: "rgba(255,255,255,0.4)", width: 2 },
  ],
};

export function ModeArt({ id }: { id: FocusModeId }) {
  return (
    <span className="mode-art" aria-hidden="true">
      <svg width="96" height="60" viewBox="0 0 64 40">
        {art[id].map((p, i) => (
          <path
            key={i}
            d={p.d}
            fill={p.fill ?? "none"}
            stroke={p.stroke}
            strokeWidth={p.width}
            strokeDasharray={p.dash}
          />
        ))}
      </svg>
    </span>
  );
}

export type ModePickerProps = {
  mode: FocusModeId;
  setMode: (mode: FocusModeId) => void;
  props: FocusProps;
  onStart: (mode?: FocusModeId) => void;
  /** Per mode: why it cannot start, or null. */
  unavailable: Record<FocusModeId, string | null>;
};

const goLabels: Record<FocusModeId, string> = { flight: "去值机", launch: "进入发射台" };

/** The choose stage: one card per focus mode and the start button. */
export function ModePicker({ mode, setMode, props, onStart, unavailable }: ModePickerProps) {
  const blocked = unavailable[mode];
  return (
    <div className="picker">
      <div className="picker-head">
        <small>选择这次的专注方式</small>
        <h1>{props.title}</h1>
        <span>
          {props.subjectName} · {props.durationMin} 分钟
        </span>
      </div>
      <div className="picker-grid">
        {focusModes.map((m, i) => {
          const off = unavailable[m.id];
          const cls = [
            "mode-card",
            `mode-card-${m.id}`,
            m.id === mode ? "is-on" : null,
            off ? "is-off" : null,
          ];
          const style: Vars = { "--i": i };
          return (
            <button
              key={m.id}
              type="button"
              className={cls.filter(Boolean).join(" ")}
              style={style}
              aria-pressed={m.id === mode}
              aria-disabled={off ? true : undefined}
              onClick={() => setMode(m.id)}
              onDoubleClick={() => {
                setMode(m.id);
                onStart(m.id);
              }}
            >
              <ModeArt id={m.id} />
              <strong>{m.name}</strong>
              <small>{off ?? m.tagline}</small>
            </button>
          );
        })}
      </div>
      <button
        type="button"
        className="focus-btn is-primary picker-go"
        disabled={blocked !== null}
        onClick={() => onStart()}
      >
        {icons.play(13)} {blocked ?? goLabels[mode]}
        <kbd>回车</kbd>
      </button>
    </div>
  );
}
