import { useCallback, useEffect, useRef, useState } from "react";
import { itemKindLabels, plannerActions, subjectOf, useData, type Item } from "../../planner";
import { announce } from "../../ui/announce";
import { isButtonFocused, useLayer } from "../../ui/layers";
import { BoardingFlow } from "../flight/BoardingFlow";
import { DoneStage } from "./DoneStage";
import { validMinutes, type Flight } from "../flight/flight";
import { FocusScene } from "./FocusScene";
import { FocusTopBar } from "./FocusTopBar";
import { launchBase } from "../launch/launch";
import { LaunchBackground } from "../launch/LaunchBackground";
import { ModePicker } from "./ModePicker";
import { RunStage } from "./RunStage";
import {
  focusModeById,
  focusTint,
  loadFocusMode,
  saveFocusMode,
  type FocusClock,
  type FocusModeId,
  type FocusProps,
  type StyleVars as Vars,
} from "./shared";
import { useAbandon } from "./useAbandon";
import { launchUnavailable, useLaunchMode } from "../launch/useLaunchMode";
import { elapsedAt, useRunClock } from "./useRunClock";

type Stage = "choose" | "board" | "run" | "done";

/** Before this much focus an abandoned run closes without asking. */
const askAfterSec = 30;

export type FocusSessionProps = { itemId: string; onClose: () => void };

/**
 * The full-window overlay in which one focus item is chosen, timed and
 * credited, through its stages: choose a mode, board, run, done.
 */
export function FocusSession({ itemId, onClose }: FocusSessionProps) {
  const data = useData();
  const item: Item | undefined = data.items.find((i) => i.id === itemId);

  const [mode, setMode] = useState<FocusModeId>(loadFocusMode);
  const [stage, setStage] = useState<Stage>("choose");
  const launch = useLaunchMode();
  const clock = useRunClock();
  const { startedAt, pausedAt, pausedTotal, now } = clock;
  const [result, setResult] = useState<{ minutes: number; endedAt: number } | null>(null);
  const [flight, setFlight] = useState<Flight | null>(null);
  // Guards the credit: a second finish (double click, button racing the
  // automatic finish, strict mode's repeated effects) does nothing.
  const finishing = useRef(false);

  const subject = item ? subjectOf(data, item.subjectId) : undefined;
  const tint = focusTint(subject);
  const itemMinutes = validMinutes(item?.duration);
  const durationMin = flight ? flight.minutes : itemMinutes;
  const total = durationMin * 60;
  const paused = stage === "run" && pausedAt !== null;
  const elapsed = stage === "run" ? elapsedAt({ startedAt, pausedAt, pausedTotal }, now) : 0;
  const remaining = Math.max(0, total - elapsed);
  const progress = stage === "done" ? 1 : Math.min(1, elapsed / total);
  const unavailable = {
    flight: null,
    launch: launchUnavailable(launch.bundle, itemMinutes),
  } satisfies Record<FocusModeId, string | null>;

  // Handlers run from window listeners and timers; they read the latest render's values.
  // Keys must not reach the page behind (its focused start button would fire again).
  const root = useRef<HTMLDivElement>(null);

  const live = useRef({ item, stage, mode, startedAt, pausedAt, pausedTotal, total, unavailable });
  live.current = { item, stage, mode, startedAt, pausedAt, pausedTotal, total, unavailable };

  const worthAsking = useCallback(() => {
    const s = live.current;
    return s.stage === "run" && elapsedAt(s, Date.now()) >= askAfterSec;
  }, []);
  const { close, requestAbandon, withdrawQuestion } = useAbandon(onClose, worthAsking);

  const start = useCallback((picked?: FocusModeId) => {
    const s = live.current;
    const m = picked ?? s.mode;
    if (s.stage !== "choose") return;
    if (s.unavailable[m] !== null) return;
    setStage("board");
  }, []);

  const { begin, togglePause: toggleClock } = clock;
  const startRun = useCallback(
    (chosen: Flight | null) => {
      saveFocusMode(live.current.mode);
      setFlight(chosen);
      begin(Date.now());
      setStage("run");
    },
    [begin],
  );

  const togglePause = useCallback(() => {
    const s = live.current;
    if (s.stage !== "run" || finishing.current) return;
    toggleClock(s.pausedAt, Date.now());
    announce(s.pausedAt === null ? "已暂停" : "继续专注");
  }, [toggleClock]);

  const { setFinishRequest } = launch;
  const finishSession = useCallback(() => {
    const s = live.current;
    if (!s.item || s.stage !== "run" || finishing.current) return;
    finishing.current = true;
    const spent = elapsedAt(s, Date.now());
    // An early finish counts at least a minute, never more than the planned length.
    const credited = Math.min(s.total, Math.max(60, spent));
    const endedAt = s.startedAt + credited * 1000;
    const minutes = Math.round(credited / 60);
    setResult({ minutes, endedAt });
    setStage("done");
    announce(`专注完成，记入 ${minutes} 分钟`);
    if (s.mode === "launch") setFinishRequest({ early: s.total - spent > 1 });
    // Time ran out while the abandon question was open: the run counts, the question goes.
    withdrawQuestion();
    const id = s.item.id;
    const begun = s.startedAt;
    // After the current handler, so the store is not changed inside this stage change.
    queueMicrotask(() => plannerActions.recordFocus(id, begun, endedAt));
  }, [withdrawQuestion, setFinishRequest]);

  // Escape comes through the layer stack, so a question above (the confirm
  // dialog, the seat's intent question) takes it first. When a stage's
  // control goes away, the overlay itself holds the focus, where Enter and
  // Space act for the whole overlay.
  useLayer(root, {
    modal: true,
    onEscape: requestAbandon,
    keep: "layer",
    initialFocus: () => root.current,
  });

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const s = live.current;
      // A focused button takes its own Enter and Space.
      if (isButtonFocused()) return;
      if (event.code === "Space" && s.stage === "run") {
        event.preventDefault();
        togglePause();
      } else if (event.key === "Enter" && s.stage === "choose") {
        event.preventDefault();
        start();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [togglePause, start]);

  // The time is up: finish with the full length. Elapsed comes from wall-clock
  // times, so a late or throttled tick only delays this, never changes the credit.
  const timeUp = stage === "run" && pausedAt === null && remaining <= 0;
  useEffect(() => {
    if (timeUp) finishSession();
  }, [timeUp, finishSession]);

  // The item is gone (deleted, or removed by a sync merge): close, crediting nothing.
  const missing = item === undefined;
  useEffect(() => {
    if (missing) close();
  }, [missing, close]);

  if (!item) return null;

  const focusMode = focusModeById(mode);
  const subjectName = subject?.name ?? itemKindLabels[item.kind];
  const props: FocusProps = {
    progress,
    elapsedSec: elapsed,
    remainingSec: remaining,
    paused,
    durationMin,
    title: item.title,
    subjectName,
    color: tint,
    seed: item.id,
    startedAt: startedAt || now,
    flight: flight ?? undefined,
  };
  const runClock: FocusClock | null =
    stage === "run" || stage === "done" ? { startedAt, pausedTotal, pausedAt, rate: 1 } : null;
  const rootStyle: Vars = { "--tint": tint };

  return (
    <div
      className={`focus mode-${mode} stage-${stage}`}
      style={rootStyle}
      role="dialog"
      aria-label="专注"
      aria-modal="true"
      tabIndex={-1}
      ref={root}
    >
      {mode === "launch" && stage !== "choose" && launchBase && (
        <LaunchBackground
          minutes={durationMin}
          title={item.title}
          subject={subjectName}
          color={tint}
          seed={item.id}
          clock={runClock}
          finishRequest={launch.finishRequest}
          onLiftoff={() => {
            if (live.current.stage === "board") startRun(null);
          }}
          onFinished={launch.setSummary}
          onKey={(code) => {
            if (code === "Space") togglePause();
            else requestAbandon();
          }}
          onBroken={launch.onBroken}
          showBroken={stage === "board" && launch.broken}
          rollbackFailure={launch.rollbackFailure}
          onChooseAnother={() => setStage("choose")}
        />
      )}
      {(stage === "run" || stage === "done") && mode !== "launch" && (
        <FocusScene mode={mode} props={props} />
      )}

      <FocusTopBar
        title={`${focusMode.name} · ${item.title}`}
        onClose={stage === "done" ? close : requestAbandon}
      />

      {stage === "choose" && (
        <ModePicker
          mode={mode}
          setMode={setMode}
          props={props}
          onStart={start}
          unavailable={unavailable}
        />
      )}

      {stage === "board" && mode === "flight" && (
        <BoardingFlow
          seed={item.id}
          title={item.title}
          initialMinutes={itemMinutes}
          onBoard={(chosen) => startRun(chosen)}
          onBack={() => setStage("choose")}
        />
      )}

      {stage === "run" && (
        <RunStage
          remainingSec={remaining}
          paused={paused}
          caption={`${item.title} · ${subjectName}`}
          finishLabel={focusMode.finishLabel}
          onTogglePause={togglePause}
          onFinish={finishSession}
        />
      )}

      {stage === "done" && result && (
        <DoneStage
          mode={mode}
          props={{ ...props, minutes: result.minutes, endedAt: result.endedAt }}
          summary={launch.summary}
          onClose={close}
        />
      )}
    </div>
  );
}
