import { lazy, Suspense, useCallback, useEffect, useMemo, useRef, useState } from "react";
import { startAnnouncements } from "./announcements";
import { AssistantPanel } from "./assistant/AssistantPanel";
import { useSyncStatus } from "./sync/status";
import { syncStatusLabel } from "./sync/syncStatusLabel";
import { startAutoSync } from "./sync/engine";
import { LiveRegion } from "./ui/announce";
import { ConfirmDialog } from "./ui/ConfirmDialog";
import { icons } from "./ui/icons";
import { usePageFocusKeeper } from "./ui/layers";
import { preloadable } from "./ui/preloadable";
import { dragRegionProps, inShell, isMac, shortcutModifier } from "./ui/platform";
import { UIContext, useClock, type ConfirmRequest, type EditorRequest } from "./ui/ui-context";
import { EditorSheet } from "./views/editor";
import { IdeasPage } from "./views/ideas";
import { StorageNotices } from "./views/notices";
import { TodayPage } from "./views/today";
import { startUpdateTimers, UpdateChip } from "./views/update";

export const appTabs = [
  { id: "today", label: "今天" },
  { id: "week", label: "本周" },
  { id: "ideas", label: "想法" },
] as const;

export type AppTab = (typeof appTabs)[number]["id"];

const clockIntervalMs = 15_000;

const WeekPage = lazy(() =>
  import("./views/week").then((module) => ({ default: module.WeekPage })),
);

// The focus overlay, with its map data, is not in the first script. It is
// fetched once the page has settled after its first paint (or when a session
// is started before that), so that a start shows it in the same frame.
const focusOverlay = preloadable(() =>
  import("./focus/session/FocusSession").then((module) => module.FocusSession),
);
const FocusSession = focusOverlay.Component;
const overlayPreloadMs = 1000;

const rootClass = ["app", isMac ? "is-mac" : "is-win", inShell ? "is-shell" : null]
  .filter(Boolean)
  .join(" ");

function TabPage({ tab }: { tab: AppTab }) {
  switch (tab) {
    case "today":
      return <TodayPage />;
    case "week":
      return (
        <Suspense fallback={null}>
          <WeekPage />
        </Suspense>
      );
    case "ideas":
      return <IdeasPage />;
  }
}

function SyncChip({ onOpen }: { onOpen: () => void }) {
  const status = useSyncStatus();
  const label = syncStatusLabel(status.phase, status.lastSync);
  return (
    // Named by its state first (the text it shows), then by what it does.
    <button
      type="button"
      className={`sync-chip is-${status.phase}`}
      title="同步设置在 本周 › 设置"
      aria-label={`同步：${label}，打开同步设置`}
      onClick={onOpen}
    >
      <span className="sync-dot" />
      {label}
    </button>
  );
}

/** The root view: toolbar, the current tab's page and the layers above it. */
export function App() {
  const [tab, setTab] = useState<AppTab>("today");
  const [editor, setEditor] = useState<EditorRequest | null>(null);
  const [focusId, setFocusId] = useState<string | null>(null);
  const [confirmRequest, setConfirmRequest] = useState<ConfirmRequest | null>(null);
  const now = useClock(clockIntervalMs);
  const root = useRef<HTMLDivElement>(null);
  usePageFocusKeeper(root);

  const openEditor = useCallback((request: EditorRequest | null) => setEditor(request), []);
  const startFocus = useCallback((itemId: string | null) => setFocusId(itemId), []);
  const confirm = useCallback((request: ConfirmRequest | null) => setConfirmRequest(request), []);
  const closeEditor = useCallback(() => setEditor(null), []);
  const closeFocus = useCallback(() => setFocusId(null), []);
  const closeConfirm = useCallback(() => setConfirmRequest(null), []);
  const showWeek = useCallback(() => setTab("week"), []);

  const context = useMemo<UIContext>(
    () => ({ now, openEditor, startFocus, confirm }),
    [now, openEditor, startFocus, confirm],
  );

  const newItem = useCallback(() => {
    setEditor({ kind: tab === "ideas" ? "idea" : "plan" });
  }, [tab]);

  useEffect(() => {
    const stopSync = startAutoSync();
    const stopUpdates = startUpdateTimers();
    const stopAnnouncements = startAnnouncements();
    const preload = window.setTimeout(() => void focusOverlay.preload(), overlayPreloadMs);
    return () => {
      window.clearTimeout(preload);
      stopSync();
      stopUpdates();
      stopAnnouncements();
    };
  }, []);

  const overlayOpen = editor !== null || focusId !== null || confirmRequest !== null;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!(isMac ? event.metaKey : event.ctrlKey)) return;
      if (overlayOpen) return;
      const position = ["1", "2", "3"].indexOf(event.key);
      if (position >= 0) {
        event.preventDefault();
        setTab(appTabs[position].id);
      } else if (event.key === "n" || event.key === "N") {
        event.preventDefault();
        newItem();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [overlayOpen, newItem]);

  return (
    <UIContext.Provider value={context}>
      <div className={rootClass} ref={root}>
        <header className="toolbar" {...dragRegionProps}>
          <div className="toolbar-side" {...dragRegionProps}>
            <div className="brand" {...dragRegionProps}>
              <span className="brand-mark" />
              Tavrel
            </div>
          </div>
          <nav className="tabs" aria-label="视图">
            {appTabs.map((entry, index) => {
              const on = entry.id === tab;
              return (
                <button
                  key={entry.id}
                  type="button"
                  className={on ? "is-on" : undefined}
                  aria-current={on ? "page" : undefined}
                  title={`${shortcutModifier}${index + 1}`}
                  onClick={() => setTab(entry.id)}
                >
                  {entry.label}
                </button>
              );
            })}
          </nav>
          <div className="toolbar-side toolbar-right" {...dragRegionProps}>
            <UpdateChip />
            <SyncChip onOpen={showWeek} />
            <button
              type="button"
              className="round-btn"
              aria-label="新建"
              title={`新建 (${shortcutModifier}N)`}
              onClick={newItem}
            >
              {icons.plus(15)}
            </button>
          </div>
        </header>
        <StorageNotices />
        {/* Keyed by tab: every switch mounts a fresh page, scrolled to the top. */}
        <main className="content" key={tab}>
          <TabPage tab={tab} />
        </main>
        {editor && <EditorSheet request={editor} onClose={closeEditor} />}
        {focusId !== null && (
          <Suspense fallback={null}>
            <FocusSession itemId={focusId} onClose={closeFocus} />
          </Suspense>
        )}
        {confirmRequest && <ConfirmDialog request={confirmRequest} onClose={closeConfirm} />}
        <AssistantPanel hidden={focusId !== null} />
        <LiveRegion />
      </div>
    </UIContext.Provider>
  );
}
