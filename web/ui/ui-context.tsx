import { createContext, useContext, useEffect, useState } from "react";
import type { Item, Quiz, Subject } from "../planner";

/** What a view asks the editor sheet to open. */
export interface EditorRequest {
  kind: "plan" | "quiz" | "idea" | "subject";
  item?: Item;
  quiz?: Quiz;
  subject?: Subject;
  prefill?: string;
  ideaId?: string;
}

/** A question put to the user before an action that cannot be undone. */
export interface ConfirmRequest {
  title: string;
  message: string;
  action: string;
  destructive?: boolean;
  onConfirm: () => void;
}

/** What every view shares: the page clock and the ways to open the overlays. */
export interface UIContext {
  now: number;
  openEditor: (request: EditorRequest | null) => void;
  startFocus: (itemId: string | null) => void;
  confirm: (request: ConfirmRequest | null) => void;
}

export const UIContext = createContext<UIContext | null>(null);

export function useUIContext(): UIContext {
  const value = useContext(UIContext);
  if (!value) throw new Error("UIContext missing");
  return value;
}

/** The current instant, refreshed every `intervalMs` and whenever the page is hidden or shown. */
export function useClock(intervalMs: number): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const tick = () => setNow(Date.now());
    const timer = window.setInterval(tick, intervalMs);
    document.addEventListener("visibilitychange", tick);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", tick);
    };
  }, [intervalMs]);
  return now;
}
