import { useCallback, useEffect, useRef, useState } from "react";
import { itemKindLabels, plannerActions, subjectOf, useData, type Item } from "../planner";
import { icons } from "../ui/icons";
import { isButtonFocused, useLayer } from "../ui/layers";
import { dragRegionProps } from "../ui/platform";
import { useUIContext } from "../ui/ui-context";
import { BoardingFlow } from "./BoardingFlow";
import { validMinutes, type Flight } from "./flight";
import { FocusKeepsake, FocusScene } from "./FocusScene";
import {
  bundleMinMinutes,
  launchBase,
  loadBundleInfo,
  rollbackLaunchContent,
  type BundleInfo,
  type LaunchReport,
} from "./launch";
import { LaunchFrame } from "./LaunchFrame";
import { ModePicker } from "./ModePicker";
import {
  focusModeById,
  focusTint,
  formatCountdown,
  loadFocusMode,
  saveFocusMode,
  type FocusClock,
  type FocusModeId,
  type FocusProps,
  type StyleVars as Vars,
} from "./shared";

type Stage = "choose" | "board" | "run" | "done";

/** Before this much focus an abandoned run closes without asking. */
const askAfterSec = 30;
const tickMs = 250;

/** Why the launch mode cannot start now, or null when it can. */
function launchUnavailable(bundle: BundleInfo | null, itemMinutes: number): string | null {
  if (!launchBase || !bundle) return "发射内容未安装";
  const min = bundleMinMinutes(bundle);
  if (min !== null && itemMinutes < min) return `至少需要 ${min} 分钟`;
  return null;
}

/** Seconds of focus at `at`: wall-clock time since the start, less every pause. */
function elapsedAt(
  run: { startedAt: number; pausedAt: number | null; pausedTotal: number },
  at: number,
): number {
  return Math.max(0, ((run.pausedAt ?? at) - run.startedAt) / 1000 - run.pausedTotal / 1000);
}

export type FocusSessionProps = { itemId: string; onClose: () => void };

/** The full-window overlay in which one focus item is chosen, timed and credited. */
export function FocusSession({ itemId, onClose }: FocusSessionProps) {
  const data = useData();
  const { confirm } = useUIContext();
  const item: Item | undefined = data.items.find((i) => i.id === itemId);

  const [mode, setMode] = useState<FocusModeId>(loadFocusMode);
  const [stage, setStage] = useState<Stage>("choose");
  const [startedAt, setStartedAt] = useState(0);
  const [pausedAt, setPausedAt] = useState<number | null>(null);
  const [pausedTotal, setPausedTotal] = useState(0);
  const [now, setNow] = useState(() => Date.now());
  const [result, setResult] = useState<{ minutes: number; endedAt: number } | null>(null);
  const [flight, setFlight] = useState<Flight | null>(null);
  const [bundle, setBundle] = useState<BundleInfo | null>(null);
  const [finishRequest, setFinishRequest] = useState<{ early: boolean } | null>(null);
  const [summary, setSummary] = useState<LaunchReport | null>(null);
  const [broken, setBroken] = useState(false);
  const rolledBack = useRef(false);
  // Guards the credit: a second finish (double click, button racing the
  // automatic finish, strict mode's repeated effects) does nothing.
  const finishing = useRef(false);
  // Set while our abandon question may be open, so a finish can withdraw it.
  const asking = useRef(false);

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
    launch: launchUnavailable(bundle, itemMinutes),
  } satisfies Record<FocusModeId, string | null>;

  // Handlers run from window listeners and timers; they read the latest render's values.
  // Keys must not reach the page behind (its focused start button would fire again).
  const root = useRef<HTMLDivElement>(null);

  const live = useRef({ item, stage, mode, startedAt, pausedAt, pausedTotal, total, unavailable });
  live.current = { item, stage, mode, startedAt, pausedAt, pausedTotal, total, unavailable };

  useEffect(() => {
    let alive = true;
    void loadBundleInfo().then((info) => {
      if (alive && info) setBundle(info);
    });
    const timer = window.setInterval(() => setNow(Date.now()), tickMs);
    return () => {
      alive = false;
      window.clearInterval(timer);
    };
  }, []);

  const withdrawQuestion = useCallback(() => {
    if (!asking.current) return;
    asking.current = false;
    confirm(null);
  }, [confirm]);

  // An open question must not outlive the overlay (its item may have vanished).
  useEffect(() => withdrawQuestion, [withdrawQuestion]);

  const close = useCallback(() => {
    withdrawQuestion();
    onClose();
  }, [withdrawQuestion, onClose]);

  const start = useCallback((picked?: FocusModeId) => {
    const s = live.current;
    const m = picked ?? s.mode;
    if (s.stage !== "choose") return;
    if (s.unavailable[m] !== null) return;
    setStage("board");
  }, []);

  const startRun = useCallback((chosen: Flight | null) => {
    const s = live.current;
    saveFocusMode(s.mode);
    const t = Date.now();
    setFlight(chosen);
    setStartedAt(t);
    setPausedAt(null);
    setPausedTotal(0);
    setNow(t);
    setStage("run");
  }, []);

  const togglePause = useCallback(() => {
    const s = live.current;
    if (s.stage !== "run" || finishing.current) return;
    const t = Date.now();
    if (s.pausedAt !== null) {
      const since = s.pausedAt;
      setPausedTotal((total) => total + (t - since));
      setPausedAt(null);
    } else {
      setPausedAt(t);
    }
    setNow(t);
  }, []);

  const finishSession = useCallback(() => {
    const s = live.current;
    if (!s.item || s.stage !== "run" || finishing.current) return;
    finishing.current = true;
    const spent = elapsedAt(s, Date.now());
    // An early finish counts at least a minute, never more than the planned length.
    const credited = Math.min(s.total, Math.max(60, spent));
    const endedAt = s.startedAt + credited * 1000;
    setResult({ minutes: Math.round(credited / 60), endedAt });
    setStage("done");
    if (s.mode === "launch") setFinishRequest({ early: s.total - spent > 1 });
    // Time ran out while the abandon question was open: the run counts, the question goes.
    withdrawQuestion();
    const id = s.item.id;
    const begun = s.startedAt;
    // After the current handler, so the store is not changed inside this stage change.
    queueMicrotask(() => plannerActions.recordFocus(id, begun, endedAt));
  }, [withdrawQuestion]);

  const requestAbandon = useCallback(() => {
    const s = live.current;
    if (s.stage !== "run" || elapsedAt(s, Date.now()) < askAfterSec) {
      close();
      return;
    }
    asking.current = true;
    confirm({
      title: "放弃这次专注？",
      message: "这段时间不会计入今天的专注。",
      action: "放弃，不记录",
      destructive: true,
      onConfirm: () => {
        asking.current = false;
        onClose();
      },
    });
  }, [close, confirm, onClose]);

  // Escape comes through the layer stack, so a question above (the confirm
  // dialog, the seat's intent question) takes it first. When a stage's
  // control goes away, the overlay itself holds the focus, where Enter and
  // Space act for the whole overlay.
  useLayer(root, { onEscape: requestAbandon, keep: "layer", initialFocus: () => root.current });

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
  const clock: FocusClock | null =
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
        <LaunchFrame
          minutes={durationMin}
          title={item.title}
          subject={subjectName}
          color={tint}
          seed={item.id}
          clock={clock}
          finishRequest={finishRequest}
          onLiftoff={() => {
            if (live.current.stage === "board") startRun(null);
          }}
          onFinished={setSummary}
          onKey={(code) => {
            if (code === "Space") togglePause();
            else requestAbandon();
          }}
          onBroken={() => {
            setBroken(true);
            // A later board stage makes a new frame with its own deadline; the bundle it
            // reports is the one already disabled, so it is rolled back once per overlay.
            if (rolledBack.current) return;
            rolledBack.current = true;
            void rollbackLaunchContent();
          }}
        />
      )}
      {mode === "launch" && stage === "board" && broken && (
        <div className="launch-broken">
          <strong>发射场没能载入</strong>
          <p>这一版发射内容已停用，下次打开会换回上一版。这次可以换个专注方式。</p>
          <button type="button" className="focus-btn" onClick={() => setStage("choose")}>
            换个方式
          </button>
        </div>
      )}
      {(stage === "run" || stage === "done") && mode !== "launch" && (
        <FocusScene mode={mode} props={props} />
      )}

      <div className="focus-top" {...dragRegionProps}>
        <button
          type="button"
          className="focus-close"
          aria-label="关闭"
          onClick={stage === "done" ? close : requestAbandon}
        >
          {icons.close(14)}
        </button>
        <span className="focus-top-title" {...dragRegionProps}>
          {focusMode.name} · {item.title}
        </span>
        <span className="focus-top-spacer" />
      </div>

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
        <>
          <div className="focus-clock">
            <strong>{formatCountdown(remaining)}</strong>
            <span>{paused ? "已暂停 · 空格继续" : `${item.title} · ${subjectName}`}</span>
          </div>
          <div className="focus-controls">
            <button type="button" className="focus-btn" onClick={togglePause}>
              {paused ? <>{icons.play(13)} 继续</> : <>{icons.pause(14)} 暂停</>}
              <kbd>空格</kbd>
            </button>
            <button type="button" className="focus-btn is-primary" onClick={finishSession}>
              {icons.check(14)} {focusMode.finishLabel}
            </button>
          </div>
        </>
      )}

      {stage === "done" && result && (
        <div className="focus-done">
          <FocusKeepsake
            mode={mode}
            props={{ ...props, minutes: result.minutes, endedAt: result.endedAt }}
            summary={summary}
          />
          <button type="button" className="focus-btn is-primary" onClick={close}>
            收下，回到今天
          </button>
        </div>
      )}
    </div>
  );
}
