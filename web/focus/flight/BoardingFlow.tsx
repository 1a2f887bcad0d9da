import { useEffect, useMemo, useRef, useState } from "react";
import { isButtonFocused } from "../../ui/layers";
import { BoardMap } from "./BoardMap";
import { CabinSeatMap } from "./CabinSeatMap";
import { flightNumber, initialRulerMinutes, type BoardStep, type Flight } from "./flight";
import { nearestDestinations } from "./geo";
import { PrintZone } from "./PrintZone";
import { RouteSheet } from "./RouteSheet";

export type BoardingFlowProps = {
  seed: string;
  title: string;
  initialMinutes: number;
  onBoard: (flight: Flight) => void;
  onBack: () => void;
};

/** How long the printer takes before the pass can be checked in. */
const printMs = 2600;

function BackButton({ onClick }: { onClick: () => void }) {
  return (
    <button type="button" className="board-back" aria-label="返回" onClick={onClick}>
      <svg width="14" height="14" viewBox="0 0 14 14" aria-hidden="true">
        <path
          d="M9 2 L4 7 L9 12"
          fill="none"
          stroke="currentColor"
          strokeWidth="1.8"
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      </svg>
    </button>
  );
}

/** The boarding ritual of a flight session: route, seat, print, check in, tear, board. */
export function BoardingFlow({ seed, title, initialMinutes, onBoard, onBack }: BoardingFlowProps) {
  const [step, setStep] = useState<BoardStep>("route");
  const [minutes, setMinutes] = useState(() => initialRulerMinutes(initialMinutes));
  const [destCode, setDestCode] = useState(() => nearestDestinations(minutes)[0].code);
  const [seat, setSeat] = useState<string | null>(null);
  const [intent, setIntent] = useState<string | null>(null);
  const [asking, setAsking] = useState<string | null>(null);
  const [boardingDate] = useState(() => Date.now());

  const options = useMemo(() => nearestDestinations(minutes), [minutes]);
  const dest = options.find((a) => a.code === destCode) ?? options[0];
  const flightNo = useMemo(() => flightNumber(seed), [seed]);

  const changeMinutes = (next: number) => {
    setMinutes(next);
    const nextOptions = nearestDestinations(next);
    if (!nextOptions.some((a) => a.code === destCode)) setDestCode(nextOptions[0].code);
  };

  const board = () => {
    if (!seat || !intent) return;
    onBoard({ dest: dest.code, seat, intent, minutes, flightNo });
  };

  // Enter moves forward when no button has the focus; a focused button takes
  // its own Enter (a destination card chooses that card, 返回 goes back). It is
  // taken in the capturing phase and its default is prevented too.
  const forward = useRef<() => void>(() => {});
  forward.current = () => {
    if (step === "route") setStep("seat");
    else if (step === "seat" && seat && intent) setStep("print");
    else if (step === "ready") setStep("checked");
    else if (step === "checked") setStep("torn");
    else if (step === "torn") board();
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || isButtonFocused()) return;
      event.stopImmediatePropagation();
      event.preventDefault();
      if (!event.repeat) forward.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  useEffect(() => {
    if (step !== "print") return;
    const timer = window.setTimeout(() => setStep("ready"), printMs);
    return () => window.clearTimeout(timer);
  }, [step]);

  const back = () => {
    setAsking(null);
    if (step === "route") onBack();
    else if (step === "seat") setStep("route");
    else setStep("seat");
  };

  const printing = step === "print" || step === "ready" || step === "checked" || step === "torn";

  return (
    <div className={`board step-${step}`}>
      <BoardMap step={step} minutes={minutes} dest={dest} options={options} />
      <BackButton onClick={back} />

      {step === "route" && (
        <RouteSheet
          minutes={minutes}
          onMinutes={changeMinutes}
          dest={dest}
          options={options}
          onDest={setDestCode}
          onGo={() => setStep("seat")}
        />
      )}

      {step === "seat" && (
        <CabinSeatMap
          seat={seat}
          intent={intent}
          asking={asking}
          onSeat={setAsking}
          onIntent={(id) => {
            setIntent(id);
            setSeat(asking);
            setAsking(null);
          }}
          onCancelAsk={() => setAsking(null)}
          onConfirm={() => setStep("print")}
        />
      )}

      {printing && seat && intent && (
        <PrintZone
          step={step}
          pass={{ flightNo, dest, minutes, seat, intent, title }}
          boardingDate={boardingDate}
          onStep={setStep}
          onBoard={board}
        />
      )}
    </div>
  );
}
