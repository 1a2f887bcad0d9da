import { Fragment, useRef, useState, type KeyboardEvent, type MouseEvent } from "react";
import { useLayer } from "../../ui/layers";
import { seatRowLabel } from "./flight";
import { flightIntents, intentLabel, seatLetters, seatRowCount } from "./geo";

export type CabinSeatMapProps = {
  seat: string | null;
  intent: string | null;
  asking: string | null;
  onSeat: (seat: string) => void;
  onIntent: (intent: string) => void;
  onCancelAsk: () => void;
  onConfirm: () => void;
};

const rows = Array.from({ length: seatRowCount }, (_, i) => seatRowLabel(i + 1));

/** The seat a key leads to from `id` (itself at the cabin's edge), or null for a key that does not move. */
function seatFrom(id: string, key: string): string | null {
  const row = rows.findIndex((r) => id.startsWith(r));
  const col = (seatLetters as readonly string[]).indexOf(id.slice(-1));
  if (row < 0 || col < 0) return null;
  const last = seatLetters.length - 1;
  const moves: Record<string, [number, number]> = {
    ArrowLeft: [row, col - 1],
    ArrowRight: [row, col + 1],
    ArrowUp: [row - 1, col],
    ArrowDown: [row + 1, col],
    Home: [row, 0],
    End: [row, last],
  };
  const to = moves[key];
  if (!to) return null;
  const [r, c] = to;
  if (r < 0 || r >= rows.length || c < 0 || c > last) return id;
  return rows[r] + seatLetters[c];
}

function IntentPop({
  seat,
  right,
  onIntent,
  onCancel,
}: {
  seat: string;
  right: boolean;
  onIntent: (intent: string) => void;
  onCancel: () => void;
}) {
  const pop = useRef<HTMLDivElement>(null);
  const answered = useRef(false);
  // A small layer of its own: Escape closes the question, not the overlay, and
  // the focus goes back to the seat, or once answered to the confirm button.
  // Tab stays free within the overlay.
  useLayer(pop, {
    onEscape: onCancel,
    trap: false,
    initialFocus: () => pop.current?.querySelector("button") ?? null,
    returnFocus: () =>
      answered.current ? document.querySelector<HTMLElement>(".cabin-wrap .board-go") : null,
  });
  return (
    <div
      className={right ? "intent-pop is-right" : "intent-pop"}
      role="dialog"
      aria-label="这一程用来做什么"
      tabIndex={-1}
      ref={pop}
    >
      <small>座位 {seat}</small>
      <strong>这一程用来做什么？</strong>
      <div className="intent-chips">
        {flightIntents.map((intent) => (
          <button
            key={intent.id}
            type="button"
            className="intent-chip"
            onClick={() => {
              answered.current = true;
              onIntent(intent.id);
            }}
          >
            <span className="intent-disc">{intent.label[0]}</span>
            {intent.label}
          </button>
        ))}
      </div>
    </div>
  );
}

/** A small cabin: pick a seat, then say what the flight is for. */
export function CabinSeatMap({
  seat,
  intent,
  asking,
  onSeat,
  onIntent,
  onCancelAsk,
  onConfirm,
}: CabinSeatMapProps) {
  const onBackground = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onCancelAsk();
  };

  // The seats are one Tab stop: the last seat focused (at first the chosen
  // one, else 01A), with the arrow keys, Home and End moving among them.
  const [current, setCurrent] = useState(() => seat ?? rows[0] + seatLetters[0]);
  const body = useRef<HTMLDivElement>(null);
  const onSeatKey = (event: KeyboardEvent<HTMLButtonElement>, id: string) => {
    const next = seatFrom(id, event.key);
    if (next === null) return;
    event.preventDefault();
    setCurrent(next);
    body.current?.querySelector<HTMLElement>(`[data-seat="${next}"]`)?.focus();
  };

  const seatButton = (row: string, letter: string) => {
    const id = row + letter;
    const mine = id === seat;
    const cls = ["seat", mine ? "is-mine" : null, id === asking ? "is-asking" : null];
    return (
      <button
        key={letter}
        type="button"
        className={cls.filter(Boolean).join(" ")}
        aria-label={`座位 ${id}`}
        aria-pressed={mine}
        tabIndex={id === current ? 0 : -1}
        data-seat={id}
        onFocus={() => setCurrent(id)}
        onKeyDown={(event) => onSeatKey(event, id)}
        onClick={() => onSeat(id)}
      >
        {mine && intent ? <span className="seat-glyph">{intentLabel(intent)[0]}</span> : null}
      </button>
    );
  };

  return (
    <div className="cabin-wrap" onClick={onBackground}>
      <div className="cabin">
        <svg className="cabin-nose" viewBox="0 0 300 170" aria-hidden="true">
          <path d="M0 170 C0 60 90 0 150 0 C210 0 300 60 300 170 Z" />
          <path
            className="cabin-glass"
            d="M96 64 Q150 40 146 40 L146 70 Q120 70 104 80 Z M204 64 Q150 40 154 40 L154 70 Q180 70 196 80 Z"
          />
        </svg>
        <div className="cabin-body" role="group" aria-label="座位" ref={body}>
          <div className="cabin-head" aria-hidden="true">
            <span>A</span>
            <span>C</span>
            <span />
            <span>D</span>
            <span>F</span>
          </div>
          {rows.map((row) => {
            const askingHere = asking !== null && asking.startsWith(row);
            return (
              <div key={row} className="cabin-row">
                {seatLetters.map((letter, i) => (
                  <Fragment key={letter}>
                    {i === 2 && <span className="cabin-rownum">{row}</span>}
                    {seatButton(row, letter)}
                  </Fragment>
                ))}
                {askingHere && asking && (
                  <IntentPop
                    key={asking}
                    seat={asking}
                    right={/[DF]$/.test(asking)}
                    onIntent={onIntent}
                    onCancel={onCancelAsk}
                  />
                )}
              </div>
            );
          })}
        </div>
      </div>
      <div className="board-actions">
        {seat && intent ? (
          <button type="button" className="focus-btn is-primary board-go" onClick={onConfirm}>
            确认 {seat} · {intentLabel(intent)}
          </button>
        ) : (
          <p className="tear-hint">选一个座位</p>
        )}
      </div>
    </div>
  );
}
