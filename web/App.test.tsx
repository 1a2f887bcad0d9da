import { act, fireEvent, render, screen } from "@testing-library/react";
import { useEffect, useState } from "react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { useUIContext } from "./ui/ui-context";

// The views are other modules' work; stand-ins here expose just enough to
// drive the shell: the pages open the overlays through the UI context, the
// editor listens for Escape the way the real sheet does.
vi.mock("./views/today/TodayPage", () => ({ TodayPage: () => <Opener page="today" /> }));
vi.mock("./views/week/WeekPage", () => ({ WeekPage: () => <Opener page="week" /> }));
vi.mock("./views/ideas/IdeasPage", () => ({
  IdeasPage: () => (
    <>
      <Opener page="ideas" />
      <input aria-label="idea" />
    </>
  ),
}));
vi.mock("./views/editor/EditorSheet", () => ({ EditorSheet: StubEditor }));
vi.mock("./focus/session/FocusSession", () => ({
  FocusSession: ({ itemId }: { itemId: string }) => <div data-testid="focus">{itemId}</div>,
}));
vi.mock("./assistant/AssistantPanel", () => ({
  AssistantPanel: ({ hidden }: { hidden: boolean }) => (
    <div data-testid="assistant" data-hidden={String(hidden)} />
  ),
}));
const lifecycle = vi.hoisted(() => ({
  stopSync: vi.fn(),
  stopUpdates: vi.fn(),
  startSync: vi.fn(),
  startUpdates: vi.fn(),
}));
vi.mock("./sync/engine", () => ({
  startAutoSync: () => (lifecycle.startSync(), lifecycle.stopSync),
}));
vi.mock("./views/update/updateState", () => ({
  startUpdateTimers: () => (lifecycle.startUpdates(), lifecycle.stopUpdates),
  useUpdateState: () => ({ phase: "unsupported" }),
  getUpdateState: () => ({ phase: "unsupported" }),
  subscribeUpdateState: () => () => {},
}));

const renders: ReturnType<typeof useUIContext>[] = [];

function Opener({ page }: { page: string }) {
  const ui = useUIContext();
  renders.push(ui);
  const [count, setCount] = useState(0);
  return (
    <div data-testid="page" data-page={page}>
      <button onClick={() => setCount(count + 1)}>count {count}</button>
      <button onClick={() => ui.openEditor({ kind: "quiz" })}>open editor</button>
      <button onClick={() => ui.startFocus("item-1")}>start focus</button>
      <button
        onClick={() =>
          ui.confirm({ title: "删除？", message: "m", action: "删除", onConfirm: confirmed })
        }
      >
        ask
      </button>
    </div>
  );
}

const confirmed = vi.fn();

function StubEditor({ request, onClose }: { request: { kind: string }; onClose: () => void }) {
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);
  return <div data-testid="editor">{request.kind}</div>;
}

const { App, appTabs } = await import("./App");

beforeEach(() => {
  vi.clearAllMocks();
  renders.length = 0;
});

const currentTab = () => screen.getByRole("button", { current: "page" }).textContent;
const editorKind = () => screen.queryByTestId("editor")?.textContent ?? null;
const press = (init: KeyboardEventInit) => fireEvent.keyDown(window, init);

describe("App", () => {
  test("renders the toolbar with the three tabs in order", () => {
    render(<App />);
    expect(appTabs.map((t) => t.label)).toEqual(["今天", "本周", "想法"]);
    const nav = screen.getByRole("navigation", { name: "视图" });
    expect([...nav.querySelectorAll("button")].map((b) => [b.textContent, b.title])).toEqual([
      ["今天", "Ctrl1"],
      ["本周", "Ctrl2"],
      ["想法", "Ctrl3"],
    ]);
    expect(currentTab()).toBe("今天");
    expect(document.querySelector(".app")?.className).toBe("app is-win");
    expect(screen.getByRole("button", { name: "新建" }).title).toBe("新建 (CtrlN)");
    expect(screen.getByText("未连接").closest("button")?.className).toBe("sync-chip is-off");
    // Named by its state and by what it does.
    expect(screen.getByRole("button", { name: "同步：未连接，打开同步设置" }).className).toBe(
      "sync-chip is-off",
    );
  });

  test.each([
    { keys: { key: "2", ctrlKey: true }, tab: "本周", editor: null, prevented: true },
    { keys: { key: "3", ctrlKey: true }, tab: "想法", editor: null, prevented: true },
    { keys: { key: "n", ctrlKey: true }, tab: "今天", editor: "plan", prevented: true },
    {
      keys: { key: "N", ctrlKey: true, shiftKey: true },
      tab: "今天",
      editor: "plan",
      prevented: true,
    },
    { keys: { key: "2" }, tab: "今天", editor: null, prevented: false },
    { keys: { key: "2", metaKey: true }, tab: "今天", editor: null, prevented: false },
    { keys: { key: "n", altKey: true }, tab: "今天", editor: null, prevented: false },
    { keys: { key: "4", ctrlKey: true }, tab: "今天", editor: null, prevented: false },
  ])("shortcut $keys", ({ keys, tab, editor, prevented }) => {
    render(<App />);
    expect(press(keys)).toBe(!prevented);
    expect(currentTab()).toBe(tab);
    expect(editorKind()).toBe(editor);
  });

  test("Ctrl+N opens the idea editor on the ideas tab, Ctrl+1 returns to today", () => {
    render(<App />);
    press({ key: "3", ctrlKey: true });
    press({ key: "N", ctrlKey: true, shiftKey: true });
    expect(editorKind()).toBe("idea");
    fireEvent.keyDown(window, { key: "Escape" });
    press({ key: "1", ctrlKey: true });
    expect(currentTab()).toBe("今天");
    fireEvent.click(screen.getByRole("button", { name: "新建" }));
    expect(editorKind()).toBe("plan");
  });

  test.each(["open editor", "start focus", "ask"])("shortcuts are off after %s", (opener) => {
    render(<App />);
    fireEvent.click(screen.getByText(opener));
    const before = editorKind();
    expect(press({ key: "2", ctrlKey: true })).toBe(true);
    expect(press({ key: "n", ctrlKey: true })).toBe(true);
    expect(currentTab()).toBe("今天");
    expect(editorKind()).toBe(before);
  });

  test("Escape with a confirm over the editor closes only the confirm", () => {
    render(<App />);
    fireEvent.click(screen.getByText("open editor"));
    fireEvent.click(screen.getByText("ask"));
    expect(screen.getByRole("alertdialog")).toBeTruthy();

    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(editorKind()).toBe("quiz");

    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(editorKind()).toBeNull();
    expect(confirmed).not.toHaveBeenCalled();
  });

  test("the focus overlay hides the assistant until it closes", () => {
    render(<App />);
    const assistant = () => screen.getByTestId("assistant").dataset.hidden;
    expect(assistant()).toBe("false");
    fireEvent.click(screen.getByText("start focus"));
    expect(screen.getByTestId("focus").textContent).toBe("item-1");
    expect(assistant()).toBe("true");
  });

  test("a tab switch gives a fresh page", () => {
    render(<App />);
    press({ key: "3", ctrlKey: true });
    const field = screen.getByLabelText<HTMLInputElement>("idea");
    fireEvent.change(field, { target: { value: "an unsent idea" } });
    fireEvent.click(screen.getByText("count 0"));
    expect(screen.getByText("count 1")).toBeTruthy();
    const content = document.querySelector("main.content");

    fireEvent.click(screen.getByRole("button", { name: "今天" }));
    fireEvent.click(screen.getByRole("button", { name: "想法" }));
    expect(screen.getByLabelText<HTMLInputElement>("idea").value).toBe("");
    expect(screen.getByText("count 0")).toBeTruthy();
    expect(document.querySelector("main.content")).not.toBe(content);
  });

  test("the sync chip leads to the week tab", () => {
    render(<App />);
    fireEvent.click(screen.getByTitle("同步设置在 本周 › 设置"));
    expect(currentTab()).toBe("本周");
  });

  test("starts sync and update timers once and stops them on unmount", () => {
    const { unmount } = render(<App />);
    expect(lifecycle.startSync).toHaveBeenCalledTimes(1);
    expect(lifecycle.startUpdates).toHaveBeenCalledTimes(1);
    expect(lifecycle.stopSync).not.toHaveBeenCalled();
    unmount();
    expect(lifecycle.stopSync).toHaveBeenCalledTimes(1);
    expect(lifecycle.stopUpdates).toHaveBeenCalledTimes(1);
    // No shortcut listener is left behind.
    expect(press({ key: "2", ctrlKey: true })).toBe(true);
  });

  test("the context is rebuilt only when the clock ticks, its functions never", () => {
    vi.useFakeTimers();
    try {
      render(<App />);
      fireEvent.click(screen.getByText("count 0"));
      act(() => {
        vi.advanceTimersByTime(15_000);
      });
      const values = new Set(renders);
      const nows = new Set(renders.map((ui) => ui.now));
      // A page's own re-render reuses the value; a tick makes a new one.
      expect(values.size).toBe(nows.size);
      expect(nows.size).toBe(2);
      for (const name of ["openEditor", "startFocus", "confirm"] as const) {
        expect(new Set(renders.map((ui) => ui[name])).size).toBe(1);
      }
    } finally {
      vi.useRealTimers();
    }
  });
});
