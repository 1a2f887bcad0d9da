import { useCallback, useEffect, useState } from "react";

const tickMs = 250;

/** A run's wall-clock times: its start, the pause now under way, and every pause before. */
export type RunTimes = { startedAt: number; pausedAt: number | null; pausedTotal: number };

/** Seconds of focus at `at`: wall-clock time since the start, less every pause. */
export function elapsedAt(run: RunTimes, at: number): number {
  return Math.max(0, ((run.pausedAt ?? at) - run.startedAt) / 1000 - run.pausedTotal / 1000);
}

/**
 * The run's clock: its times and a `now` that ticks a few times a second to
 * redraw. Elapsed time always comes from the times, so a late or throttled
 * tick only delays a redraw.
 */
export function useRunClock() {
  const [startedAt, setStartedAt] = useState(0);
  const [pausedAt, setPausedAt] = useState<number | null>(null);
  const [pausedTotal, setPausedTotal] = useState(0);
  const [now, setNow] = useState(() => Date.now());

  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), tickMs);
    return () => window.clearInterval(timer);
  }, []);

  /** Starts the clock afresh at `t`. */
  const begin = useCallback((t: number) => {
    setStartedAt(t);
    setPausedAt(null);
    setPausedTotal(0);
    setNow(t);
  }, []);

  /** At `t`, resumes a clock paused since `since`, or pauses a running one (`since` null). */
  const togglePause = useCallback((since: number | null, t: number) => {
    if (since !== null) {
      setPausedTotal((total) => total + (t - since));
      setPausedAt(null);
    } else {
      setPausedAt(t);
    }
    setNow(t);
  }, []);

  return { startedAt, pausedAt, pausedTotal, now, begin, togglePause };
}
