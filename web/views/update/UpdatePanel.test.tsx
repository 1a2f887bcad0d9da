import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, test, vi } from "vitest";
import type { LaunchStatus } from "../../focus";
import { LaunchContentLine, launchStatusPollMs } from "./LaunchContentLine";
import { UpdateChip } from "./UpdateChip";
import { setUpdateState, type UpdateState } from "./updateState";
import { UpdatePanel } from "./UpdatePanel";

const calls = vi.hoisted(() => ({
  checkForUpdate: vi.fn(),
  installUpdate: vi.fn(),
  getLaunchStatus: vi.fn(),
  checkLaunchContent: vi.fn(),
}));
vi.mock("./updateState", async (original) => ({
  ...(await original<typeof import("./updateState")>()),
  checkForUpdate: calls.checkForUpdate,
  installUpdate: calls.installUpdate,
}));
vi.mock("../../focus/launch/launch", () => ({
  getLaunchStatus: calls.getLaunchStatus,
  checkLaunchContent: calls.checkLaunchContent,
}));

const base: UpdateState = {
  phase: "idle",
  current: null,
  latest: null,
  notes: null,
  progress: 0,
  error: null,
};

function launch(change: Partial<LaunchStatus>): LaunchStatus {
  return {
    enabled: true,
    active: null,
    builtin: "1.0.0",
    pending: null,
    busy: false,
    error: null,
    checked: false,
    ...change,
  };
}

const text = (el: Element | null | undefined) => el?.textContent?.replace(/\s+/g, " ").trim();

beforeEach(() => {
  for (const call of Object.values(calls)) call.mockReset();
  calls.getLaunchStatus.mockResolvedValue(null);
  calls.checkLaunchContent.mockResolvedValue(null);
});

describe("UpdateChip", () => {
  test.each<[Partial<UpdateState>, string | null, boolean]>([
    [{ phase: "unsupported" }, null, false],
    [{ phase: "idle" }, null, false],
    [{ phase: "checking" }, null, false],
    [{ phase: "upToDate" }, null, false],
    [{ phase: "failed", error: "x" }, null, false],
    [{ phase: "available", latest: "0.5.0" }, "有新版本 0.5.0 · 更新并重启", true],
    [{ phase: "downloading", progress: 0.426 }, "正在下载 43%", false],
    [{ phase: "downloading", progress: 0 }, "正在下载 0%", false],
    [{ phase: "ready", progress: 1 }, "正在重启…", false],
  ])("%o", (state, label, enabled) => {
    setUpdateState({ ...base, notes: "Fixes", ...state });
    const { container } = render(<UpdateChip />);
    const chip = container.querySelector<HTMLButtonElement>("button.update-chip");
    expect(chip?.textContent ?? null).toBe(label);
    if (!chip) return;
    expect(chip.title).toBe("Fixes");
    expect(chip.disabled).toBe(!enabled);
    fireEvent.click(chip);
    expect(calls.installUpdate).toHaveBeenCalledTimes(enabled ? 1 : 0);
  });

  test("its tooltip is empty without notes and follows the store", () => {
    setUpdateState({ ...base });
    const { container } = render(<UpdateChip />);
    expect(container.innerHTML).toBe("");
    act(() => setUpdateState({ phase: "available", latest: "0.5.0" }));
    expect(screen.getByRole("button").title).toBe("");
  });
});

describe("UpdatePanel", () => {
  test("renders nothing outside the host", () => {
    setUpdateState({ ...base, phase: "unsupported" });
    expect(render(<UpdatePanel />).container.innerHTML).toBe("");
  });

  test.each<[Partial<UpdateState>, string, string, boolean]>([
    [{ phase: "idle" }, "", "检查更新", true],
    [{ phase: "idle", current: "0.4.6" }, "当前 0.4.6", "检查更新", true],
    [{ phase: "checking", current: "0.4.6" }, "当前 0.4.6", "正在检查…", false],
    [{ phase: "upToDate", current: "0.4.6" }, "当前 0.4.6", "检查更新", true],
    [{ phase: "downloading", progress: 0.5 }, "", "下载中 50%", false],
    [{ phase: "ready", progress: 1 }, "", "检查更新", true],
    [{ phase: "failed", error: "no feed" }, "", "检查更新", true],
  ])("%o", (state, head, button, enabled) => {
    setUpdateState({ ...base, ...state });
    const { container } = render(<UpdatePanel />);
    expect(container.querySelector(".sync")).not.toBeNull();
    expect(container.querySelector(".sync-head > span")?.textContent).toBe("更新");
    expect(container.querySelector(".sync-status")?.textContent).toBe(head);
    const action = screen.getByRole("button", { name: button });
    expect(action.className).toBe("btn-secondary");
    expect((action as HTMLButtonElement).disabled).toBe(!enabled);
    fireEvent.click(action);
    expect(calls.checkForUpdate.mock.calls).toEqual(enabled ? [[true]] : []);
    expect(text(container.querySelector(".form-hint"))).toBe(
      state.phase === "upToDate" ? "已经是最新版本。" : undefined,
    );
    expect(text(container.querySelector(".sync-error"))).toBe(
      state.phase === "failed" ? "检查更新失败：no feed" : undefined,
    );
  });

  test("an update found offers the installation, with its notes", () => {
    setUpdateState({
      ...base,
      phase: "available",
      current: "0.4.6",
      latest: "0.5.0",
      notes: "Faster start\n  and   fixes",
    });
    const { container } = render(<UpdatePanel />);
    expect(text(container.querySelector(".sync-question"))).toBe("新版本 0.5.0 可以安装");
    const notes = container.querySelector<HTMLElement>(".form-hint");
    expect(notes?.textContent).toBe("Faster start\n  and   fixes");
    expect(notes?.style.whiteSpace).toBe("pre-line");
    const install = screen.getByRole("button", { name: "更新并重启" });
    expect(install.className).toBe("btn-primary btn-sm");
    fireEvent.click(install);
    expect(calls.installUpdate).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("button", { name: "检查更新" })).toBeNull();
  });

  test("without notes there is no hint", () => {
    setUpdateState({ ...base, phase: "available", latest: "0.5.0" });
    const { container } = render(<UpdatePanel />);
    expect(container.querySelector(".form-hint")).toBeNull();
  });
});

describe("LaunchContentLine", () => {
  test.each<[Partial<LaunchStatus>, string]>([
    [{}, "发射模式内容 未安装"],
    [{ active: "1.2.0", checked: true }, "发射模式内容 1.2.0 · 已是最新"],
    [
      { active: "1.2.0", pending: "1.3.0", error: "ignored" },
      "发射模式内容 1.2.0 · 已下载 1.3.0，下次启动生效",
    ],
    [{ pending: "1.3.0" }, "发射模式内容 未安装 · 已下载 1.3.0，下次启动生效"],
    [
      { active: "1.2.0", error: "signature check failed", checked: true },
      "发射模式内容 1.2.0 · 检查失败：signature check failed",
    ],
  ])("%o", async (status, expected) => {
    calls.getLaunchStatus.mockResolvedValue(launch(status));
    const { container } = render(<LaunchContentLine />);
    const button = await screen.findByRole("button", { name: "检查内容" });
    const line = container.querySelector("p.form-hint.launch-content");
    expect(line?.firstChild?.textContent).toBe(expected);
    expect(text(line)).toBe(`${expected} 检查内容`);
    expect(button.className).toBe("link-btn");
  });

  test.each([
    ["a null answer", null],
    ["a disabled launch mode", launch({ enabled: false })],
  ])("%s hides the line", async (_name, answer) => {
    calls.getLaunchStatus.mockResolvedValue(answer);
    const { container } = render(<LaunchContentLine />);
    await act(async () => {});
    expect(calls.getLaunchStatus).toHaveBeenCalledTimes(1);
    expect(container.innerHTML).toBe("");
  });

  test("the button checks and keeps a non-null answer; busy disables it", async () => {
    calls.getLaunchStatus.mockResolvedValue(launch({ active: "1.2.0" }));
    calls.checkLaunchContent.mockResolvedValueOnce(null);
    const { container } = render(<LaunchContentLine />);
    const line = () => text(container.querySelector(".launch-content"));

    fireEvent.click(await screen.findByRole("button", { name: "检查内容" }));
    await act(async () => {});
    expect(line()).toBe("发射模式内容 1.2.0 检查内容");

    calls.checkLaunchContent.mockResolvedValueOnce(launch({ active: "1.2.0", busy: true }));
    fireEvent.click(screen.getByRole("button", { name: "检查内容" }));
    const busy = await screen.findByRole("button", { name: "正在检查…" });
    expect((busy as HTMLButtonElement).disabled).toBe(true);
    expect(calls.checkLaunchContent).toHaveBeenCalledTimes(2);
    expect(calls.getLaunchStatus).toHaveBeenCalledTimes(1);
  });

  test("mounted while the host's own check runs, it asks again until the check has ended", async () => {
    vi.useFakeTimers();
    try {
      calls.getLaunchStatus
        .mockResolvedValueOnce(launch({ active: "1.2.0", busy: true }))
        .mockResolvedValueOnce(launch({ active: "1.2.0", busy: true }))
        .mockResolvedValue(launch({ active: "1.2.0", checked: true }));
      const { container } = render(<LaunchContentLine />);
      const line = () => text(container.querySelector(".launch-content"));
      await act(async () => {});
      expect(line()).toBe("发射模式内容 1.2.0 正在检查…");
      await act(async () => void vi.advanceTimersByTime(launchStatusPollMs));
      expect(line()).toBe("发射模式内容 1.2.0 正在检查…");
      await act(async () => void vi.advanceTimersByTime(launchStatusPollMs));
      expect(line()).toBe("发射模式内容 1.2.0 · 已是最新 检查内容");
      await act(async () => void vi.advanceTimersByTime(5 * launchStatusPollMs));
      expect(calls.getLaunchStatus).toHaveBeenCalledTimes(3);
    } finally {
      vi.useRealTimers();
    }
  });

  test("the panel carries the line", async () => {
    calls.getLaunchStatus.mockResolvedValue(launch({ active: "1.2.0" }));
    setUpdateState({ ...base });
    const { container } = render(<UpdatePanel />);
    await screen.findByRole("button", { name: "检查内容" });
    const order = [...container.querySelector(".sync")!.children].map((el) => el.className);
    expect(order).toEqual(["sync-head", "form-hint launch-content", "setting-actions"]);
  });
});
