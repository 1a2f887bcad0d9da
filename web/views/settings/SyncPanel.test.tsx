import { act, fireEvent, render, screen } from "@testing-library/react";
import { useSyncExternalStore } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { SyncStatus } from "../../sync/status";
import { UIContext, type ConfirmRequest } from "../../ui/ui-context";
import { SyncPanel } from "./SyncPanel";

// The engine stands in as a status store with a connection flag and recorded calls.
const engine = vi.hoisted(() => {
  const listeners = new Set<() => void>();
  return {
    status: { phase: "off", error: null, lastSync: null } as SyncStatus,
    connected: false,
    listeners,
    set(status: Partial<SyncStatus>, connected?: boolean) {
      engine.status = { ...engine.status, ...status };
      if (connected !== undefined) engine.connected = connected;
      for (const listener of listeners) listener();
    },
    connectSync: vi.fn(),
    resolveFirstSync: vi.fn(),
    syncNow: vi.fn(),
    disconnectSync: vi.fn(),
  };
});
vi.mock("../../sync/engine", () => ({
  isSyncConnected: () => engine.connected,
  useSyncStatus: () =>
    useSyncExternalStore(
      (listener) => {
        engine.listeners.add(listener);
        return () => engine.listeners.delete(listener);
      },
      () => engine.status,
    ),
  connectSync: engine.connectSync,
  resolveFirstSync: engine.resolveFirstSync,
  syncNow: engine.syncNow,
  disconnectSync: engine.disconnectSync,
}));

let asked: ConfirmRequest[] = [];

function show(status: Partial<SyncStatus>, connected: boolean) {
  engine.status = { phase: "off", error: null, lastSync: null, futureStamps: 0, ...status };
  engine.connected = connected;
  const ui = {
    now: Date.now(),
    openEditor: vi.fn(),
    startFocus: vi.fn(),
    confirm: (request: ConfirmRequest | null) => {
      if (request) asked.push(request);
    },
  };
  return render(
    <UIContext.Provider value={ui}>
      <SyncPanel />
    </UIContext.Provider>,
  );
}

/** Which blocks the panel shows, by the class of each child of the column. */
function blocks(container: HTMLElement): string[] {
  const names: Record<string, string> = {
    "sync-head": "head",
    "sync-connect": "connect",
    "sync-question": "question",
    "setting-actions": "actions",
    "sync-error": "error",
  };
  return (
    [...container.querySelector(".sync")!.children]
      .map((el) => names[el.className])
      .filter((name) => name !== undefined)
      // The question's answer buttons sit in a row of the same class; they belong to the question.
      .filter((name, i, all) => !(name === "actions" && all[i - 1] === "question"))
  );
}

const field = () => screen.getByPlaceholderText("粘贴 GitHub 令牌") as HTMLInputElement;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

beforeEach(() => {
  asked = [];
  for (const call of [
    engine.connectSync,
    engine.resolveFirstSync,
    engine.syncNow,
    engine.disconnectSync,
  ])
    call.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("SyncPanel", () => {
  test.each<[string, Partial<SyncStatus>, boolean, string[]]>([
    ["not connected", { phase: "off" }, false, ["head", "connect"]],
    ["connecting", { phase: "syncing" }, false, ["head"]],
    [
      "a failed connect",
      { phase: "failed", error: "网络问题：down" },
      false,
      ["head", "connect", "error"],
    ],
    ["connected", { phase: "idle" }, true, ["head", "actions"]],
    ["a run", { phase: "syncing" }, true, ["head", "actions"]],
    [
      "a failed run",
      { phase: "failed", error: "GitHub 返回错误 404" },
      true,
      ["head", "actions", "error"],
    ],
    ["the first-sync question", { phase: "needsChoice" }, true, ["head", "question"]],
  ])("%s", (_name, status, connected, expected) => {
    const { container } = show(status, connected);
    expect(blocks(container)).toEqual(expected);
    if (status.error)
      expect(container.querySelector(".sync-error")?.textContent).toBe(status.error);
  });

  test.each<[Partial<SyncStatus>, string]>([
    [{ phase: "off" }, "未连接"],
    [{ phase: "syncing" }, "同步中…"],
    [{ phase: "needsChoice" }, "等你选择"],
    [{ phase: "failed", error: "x" }, "同步出错"],
    [{ phase: "idle" }, "已连接"],
    [{ phase: "idle", lastSync: Date.parse("2025-03-12T09:05:00+01:00") }, "已同步 09:05"],
    [
      { phase: "idle", lastSync: Date.parse("2025-03-12T09:05:00+01:00"), futureStamps: 3 },
      "已同步 09:05 · 3 条记录的修改时间在未来，已按 GitHub 的时间计",
    ],
  ])("the head's status for %o", (status, label) => {
    const { container } = show(status, status.phase !== "off");
    const head = container.querySelector(".sync-head")!;
    expect(head.firstElementChild?.textContent).toBe("同步");
    const badge = head.querySelector(".sync-status")!;
    expect(badge.className).toBe(`sync-status is-${status.phase}`);
    expect(badge.querySelector(".sync-dot")).not.toBeNull();
    expect(badge.textContent).toBe(label);
  });

  test("a failed run with no error text shows no error line", () => {
    const { container } = show({ phase: "failed", error: null }, true);
    expect(container.querySelector(".sync-error")).toBeNull();
  });

  test("the connect form hands the token over and empties the field", () => {
    show({ phase: "off" }, false);
    expect(field().type).toBe("password");
    expect(field().autocomplete).toBe("off");
    expect(field().getAttribute("spellcheck")).toBe("false");
    expect(field().className).toBe("input");
    expect(button("连接").disabled).toBe(true);

    fireEvent.change(field(), { target: { value: "   " } });
    expect(button("连接").disabled).toBe(true);
    fireEvent.submit(field().form!);
    expect(engine.connectSync).not.toHaveBeenCalled();
    expect(field().value).toBe("   ");

    fireEvent.change(field(), { target: { value: " ghp_abc " } });
    expect(button("连接").disabled).toBe(false);
    fireEvent.click(button("连接"));
    expect(engine.connectSync.mock.calls).toEqual([[" ghp_abc "]]);
    expect(field().value).toBe("");
  });

  test("a connect under way hides the form; a failure brings it back empty", () => {
    const { container } = show({ phase: "off" }, false);
    fireEvent.change(field(), { target: { value: "ghp_abc" } });
    fireEvent.submit(field().form!);
    act(() => engine.set({ phase: "syncing" }));
    expect(blocks(container)).toEqual(["head"]);
    expect(container.querySelector(".sync-status")?.textContent).toBe("同步中…");
    act(() => engine.set({ phase: "failed", error: "GitHub 令牌无效、过期，或没有 gist 权限" }));
    expect(field().value).toBe("");
    expect(container.querySelector(".sync-error")?.textContent).toBe(
      "GitHub 令牌无效、过期，或没有 gist 权限",
    );
  });

  test("the link row copies the token page's address and says so for 1.6 s", async () => {
    vi.useFakeTimers();
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    try {
      const { container } = show({ phase: "off" }, false);
      expect(container.querySelector(".sync-link code")?.textContent).toBe(
        "github.com/settings/tokens/new?scopes=gist",
      );
      await act(async () => fireEvent.click(button("复制链接")));
      expect(writeText.mock.calls).toEqual([
        ["https://github.com/settings/tokens/new?scopes=gist&description=Tavrel%20sync"],
      ]);
      expect(button("已复制").className).toBe("btn-text");
      act(() => vi.advanceTimersByTime(1_599));
      expect(button("已复制")).toBeTruthy();
      act(() => vi.advanceTimersByTime(1));
      expect(button("复制链接")).toBeTruthy();
    } finally {
      Reflect.deleteProperty(navigator, "clipboard");
    }
  });

  test.each([
    ["refuses", { writeText: () => Promise.reject(new Error("denied")) }],
    ["is missing", undefined],
  ])("when the clipboard %s the label stays", async (_name, clipboard) => {
    Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
    try {
      show({ phase: "off" }, false);
      await act(async () => fireEvent.click(button("复制链接")));
      expect(button("复制链接")).toBeTruthy();
    } finally {
      Reflect.deleteProperty(navigator, "clipboard");
    }
  });

  test.each([
    ["用云端替换本机", true, "btn-primary btn-sm"],
    ["合并两边", false, "btn-secondary"],
  ])("the question's answer %s", (name, useRemote, className) => {
    const { container } = show({ phase: "needsChoice" }, true);
    expect(container.querySelector(".sync-question")?.textContent).toBe(
      "云端已经有一份数据。这台设备怎么处理？",
    );
    expect(container.querySelector(".form-hint")?.textContent).toBe(
      "如果这台设备上只是示例数据，选「用云端替换本机」，避免重复。",
    );
    expect(screen.queryByRole("button", { name: "立即同步" })).toBeNull();
    expect(screen.queryByRole("button", { name: "断开" })).toBeNull();
    expect(button(name).className).toBe(className);
    fireEvent.click(button(name));
    expect(engine.resolveFirstSync.mock.calls).toEqual([[useRemote]]);
    expect(asked).toEqual([]);
    act(() => engine.set({ phase: "idle" }));
    expect(blocks(container)).toEqual(["head", "actions"]);
  });

  test("sync now is disabled while a run goes; disconnect always asks first", () => {
    const { container } = show({ phase: "syncing" }, true);
    expect(button("立即同步").disabled).toBe(true);
    expect(button("断开").disabled).toBe(false);
    expect(button("断开").className).toBe("btn-secondary is-danger");
    act(() => engine.set({ phase: "idle" }));
    fireEvent.click(button("立即同步"));
    expect(engine.syncNow).toHaveBeenCalledTimes(1);
    // The user's own run goes even while GitHub asks automatic runs to wait.
    expect(engine.syncNow).toHaveBeenCalledWith({ byUser: true });

    fireEvent.click(button("断开"));
    expect(engine.disconnectSync).not.toHaveBeenCalled();
    expect(asked).toHaveLength(1);
    expect(asked[0]).toMatchObject({
      title: "断开同步？",
      message: "本机数据会保留，只是不再和其他设备同步。令牌会从这台设备上删除。",
      action: "断开",
      destructive: true,
    });
    asked[0].onConfirm();
    expect(engine.disconnectSync).toHaveBeenCalledTimes(1);
    act(() => engine.set({ phase: "off" }, false));
    expect(blocks(container)).toEqual(["head", "connect"]);
  });

  test("the connect hint", () => {
    const { container } = show({ phase: "off" }, false);
    expect(container.querySelector(".form-hint")?.textContent).toBe(
      "用你 GitHub 里的一个私密 Gist 在手机、iPad、Mac 和 Windows 之间同步。每台设备填一次令牌，令牌只需要 gist 权限。",
    );
  });
});
