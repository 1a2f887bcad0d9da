import { useEffect, useRef, useState } from "react";
import {
  launchAddress,
  launchBase,
  launchOriginOf,
  launchProtocol,
  sanitizeReport,
  type LaunchReport,
} from "./launch";
import type { FocusClock } from "../session/shared";
import { frameGuardProps } from "../../ui/layers";

export type LaunchFrameProps = {
  minutes: number;
  title: string;
  subject: string;
  color: string;
  seed: string;
  clock: FocusClock | null;
  finishRequest: { early: boolean } | null;
  onLiftoff: () => void;
  onFinished: (report: LaunchReport | null) => void;
  onKey: (code: "Space" | "Escape") => void;
  onBroken: () => void;
};

/** The launch page must say "ready" this soon after its frame is created. */
export const readyTimeoutMs = 25_000;
/** The clock is sent again this often, apart from real changes. */
export const clockRepeatMs = 5_000;

type Incoming = { tv: unknown; type?: unknown; code?: unknown; summary?: unknown; msg?: unknown };

function postTo(frame: HTMLIFrameElement | null, message: Record<string, unknown>) {
  frame?.contentWindow?.postMessage({ tv: launchProtocol, ...message }, "*");
}

/** The launch page in a sandboxed frame, spoken to through tagged messages. */
export function LaunchFrame(props: LaunchFrameProps) {
  // The address is fixed when the frame is created, so re-renders never reload it.
  const [address] = useState(() => (launchBase ? launchAddress(launchBase, props) : "about:blank"));
  const frame = useRef<HTMLIFrameElement>(null);
  // Until the page says "ready" (or its time is up and the notice takes over) the frame shows a
  // quiet line of its own instead of a blank black box.
  const [waiting, setWaiting] = useState(true);
  const latest = useRef(props);
  latest.current = props;

  // Messages from the page, the planner's visibility, and the readiness deadline.
  useEffect(() => {
    let ready = false;
    let brokenSent = false;
    const origin = launchBase ? launchOriginOf(launchBase) : null;
    const onMessage = (event: MessageEvent) => {
      const own = frame.current?.contentWindow;
      if (!own || event.source !== own || event.origin !== origin) return;
      const data = event.data as Incoming | null;
      if (!data || typeof data !== "object" || data.tv !== launchProtocol) return;
      const p = latest.current;
      switch (data.type) {
        case "ready":
          ready = true;
          setWaiting(false);
          break;
        case "liftoff":
          p.onLiftoff();
          break;
        case "finished":
          p.onFinished(sanitizeReport(data.summary));
          break;
        case "key":
          if (data.code === "Space" || data.code === "Escape") p.onKey(data.code);
          break;
        case "error":
          console.warn("launch page:", String(data.msg));
          break;
      }
    };
    const onVisibility = () =>
      postTo(frame.current, { type: "visibility", visible: !document.hidden });
    const deadline = window.setTimeout(() => {
      if (ready || brokenSent) return;
      brokenSent = true;
      setWaiting(false);
      latest.current.onBroken();
    }, readyTimeoutMs);
    window.addEventListener("message", onMessage);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearTimeout(deadline);
      window.removeEventListener("message", onMessage);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, []);

  // The clock: at once on every real change, then every few seconds with its latest values.
  const clock = props.clock;
  const clockKey = clock
    ? `${clock.startedAt}|${clock.pausedAt}|${clock.pausedTotal}|${clock.rate}`
    : null;
  useEffect(() => {
    if (clockKey === null) return;
    const send = () => {
      const c = latest.current.clock;
      if (!c) return;
      postTo(frame.current, {
        type: "clock",
        startedAt: c.startedAt,
        pausedTotal: c.pausedTotal,
        pausedAt: c.pausedAt,
        rate: c.rate,
      });
    };
    send();
    const repeat = window.setInterval(send, clockRepeatMs);
    return () => window.clearInterval(repeat);
  }, [clockKey]);

  const finishRequest = props.finishRequest;
  useEffect(() => {
    if (finishRequest) postTo(frame.current, { type: "finish", early: finishRequest.early });
  }, [finishRequest]);

  return (
    <>
      {/* Tab enters the page's own controls from here; Shift+Tab out of them comes back here. */}
      <span className="launch-frame-guard" {...frameGuardProps} />
      <iframe
        ref={frame}
        className="launch-frame"
        src={address}
        sandbox="allow-scripts allow-same-origin"
        allow="fullscreen"
        title="发射"
      />
      {waiting ? (
        <p className="launch-loading" role="status">
          正在载入发射场…
        </p>
      ) : null}
    </>
  );
}
