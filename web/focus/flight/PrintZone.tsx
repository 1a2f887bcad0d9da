import { useEffect, useRef } from "react";
import { formatClock } from "../../planner";
import { announce } from "../../ui/announce";
import { isButtonFocused } from "../../ui/layers";
import { BoardingPass, type BoardingPassProps } from "./BoardingPass";
import type { BoardStep } from "./flight";
import { distanceKm, formatKm, originAirport } from "./geo";

export type PrintZoneProps = {
  /** One of the printing steps: print, ready, checked, torn. */
  step: BoardStep;
  /** What the pass says of the flight. */
  pass: Pick<BoardingPassProps, "flightNo" | "dest" | "minutes" | "seat" | "intent" | "title">;
  /** When boarding began: the pass's date. */
  boardingDate: number;
  onStep: (next: BoardStep) => void;
  onBoard: () => void;
};

/** What a screen reader hears as the pass reaches a step. */
const stepAnnouncements: Partial<Record<BoardStep, string>> = {
  ready: "登机牌已打印",
  torn: "存根已撕下",
};

/** The name of the control that tears the stub, which the hint names too. */
export const tearLabel = "撕下存根";

/** Boarding's last steps: the pass prints, is checked in, is torn, and the run boards. */
export function PrintZone({ step, pass, boardingDate, onStep, onBoard }: PrintZoneProps) {
  const { dest, minutes } = pass;
  // Each step's one control takes the focus when the step begins, unless the
  // focus is on another control (返回): the one it replaced has gone.
  const stepButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!isButtonFocused()) stepButton.current?.focus();
    const text = stepAnnouncements[step];
    if (text) announce(text);
  }, [step]);
  const now = Date.now();
  const distance = distanceKm(originAirport, dest);
  return (
    <div className={`print-zone is-${step}`}>
      <div className="print-slot" />
      <div className="print-window">
        <BoardingPass
          {...pass}
          boarding={step === "torn" ? formatClock(now) : "现在"}
          date={boardingDate}
          tearable={step === "checked"}
          torn={step === "torn"}
          onTear={() => onStep("torn")}
        />
      </div>
      <div className="board-actions">
        {step === "ready" && (
          <button
            type="button"
            className="focus-btn is-primary board-go"
            ref={stepButton}
            onClick={() => onStep("checked")}
          >
            值机
          </button>
        )}
        {step === "checked" && (
          <>
            <p className="tear-hint">沿虚线拖动，或按「{tearLabel}」，撕下登机存根</p>
            <button
              type="button"
              className="focus-btn is-primary board-go"
              ref={stepButton}
              onClick={() => onStep("torn")}
            >
              {tearLabel}
            </button>
          </>
        )}
        {step === "torn" && (
          <>
            <p className="tear-hint">
              {formatKm(distance)} km · 预计 {formatClock(now + minutes * 60_000)} 抵达
              {dest.city}
            </p>
            <button
              type="button"
              className="focus-btn is-primary board-go"
              ref={stepButton}
              onClick={onBoard}
            >
              开始登机
            </button>
          </>
        )}
      </div>
    </div>
  );
}
