// The launch content as the page sees it inside the host: the bridge is
// stubbed, the tvlaunch fetch is stubbed, the frame's window is jsdom's.
import { act, fireEvent, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ConfirmRequest } from "../../ui/ui-context";
import type { LaunchFrameProps } from "./LaunchFrame";
import type { FocusClock } from "../session/shared";

const invokeMock = vi.hoisted(() => vi.fn<(command: string) => Promise<unknown>>());

vi.mock("../../ui/platform", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../ui/platform")>()),
  inShell: true,
}));
vi.mock("../../shell/invoke", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../shell/invoke")>()),
  invoke: invokeMock,
}));

const origin = "tvlaunch://localhost";
const t0 = Date.parse("2025-03-12T09:00:00+01:00");

function jsonResponse(body: unknown, status = 200): Response {
  return new Response(typeof body === "string" ? body : JSON.stringify(body), { status });
}

/** Fresh modules, so the stored bundle-description promise starts empty. */
async function freshLaunch() {
  vi.resetModules();
  return import("./launch");
}

beforeEach(() => {
  invokeMock.mockReset();
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("the launch client in the host", () => {
  it("asks the scheme for bundle.json once, bypassing the cache", async () => {
    const fetchSpy = vi
      .spyOn(globalThis, "fetch")
      .mockResolvedValue(jsonResponse({ protocol: 1, version: "1.0.0", minMinutes: 5 }));
    const launch = await freshLaunch();
    expect(launch.launchBase).toBe("tvlaunch://localhost/");
    const first = await launch.loadBundleInfo();
    expect(first).toEqual({ protocol: 1, version: "1.0.0", minMinutes: 5 });
    expect(await launch.loadBundleInfo()).toBe(first);
    expect(fetchSpy).toHaveBeenCalledTimes(1);
    expect(fetchSpy).toHaveBeenCalledWith("tvlaunch://localhost/bundle.json", {
      cache: "no-store",
    });
  });

  it.each<[string, () => Promise<Response>]>([
    ["protocol as a text", async () => jsonResponse({ protocol: "1", version: "1.0.0" })],
    ["protocol 2", async () => jsonResponse({ protocol: 2, version: "1.0.0" })],
    ["a numeric version", async () => jsonResponse({ protocol: 1, version: 1 })],
    ["an array", async () => jsonResponse([1])],
    ["a body that is no JSON", async () => jsonResponse("<html>")],
    ["a 404", async () => jsonResponse({ protocol: 1, version: "1.0.0" }, 404)],
    ["a failed request", () => Promise.reject(new TypeError("load failed"))],
  ])("answers null for %s, and keeps that answer", async (_name, answer) => {
    const fetchSpy = vi.spyOn(globalThis, "fetch").mockImplementation(answer);
    const launch = await freshLaunch();
    expect(await launch.loadBundleInfo()).toBeNull();
    expect(await launch.loadBundleInfo()).toBeNull();
    expect(fetchSpy).toHaveBeenCalledTimes(1);
  });

  it("calls the three commands without arguments and turns failures into null", async () => {
    const launch = await freshLaunch();
    const status = {
      enabled: true,
      active: "1.2.0",
      builtin: "1.0.0",
      pending: null,
      busy: false,
      error: null,
      checked: true,
    };
    invokeMock.mockResolvedValueOnce(status).mockResolvedValueOnce(status);
    expect(await launch.getLaunchStatus()).toEqual(status);
    expect(await launch.checkLaunchContent()).toEqual(status);
    invokeMock.mockResolvedValueOnce("1.2.0");
    expect(await launch.rollbackLaunchContent()).toEqual({ disabled: "1.2.0", failure: null });
    expect(invokeMock.mock.calls).toEqual([
      ["launch_status"],
      ["launch_check"],
      ["launch_rollback"],
    ]);

    // Answers of the wrong shape count as failures.
    for (const wrong of [[status], { ...status, busy: "no" }, { active: "1.2.0" }, "1.2.0"]) {
      invokeMock.mockResolvedValueOnce(wrong);
      expect(await launch.getLaunchStatus()).toBeNull();
    }
    invokeMock.mockResolvedValueOnce(status);
    expect(await launch.rollbackLaunchContent()).toEqual({ disabled: null, failure: null });
    invokeMock.mockResolvedValueOnce(null);
    expect(await launch.rollbackLaunchContent()).toEqual({ disabled: null, failure: null });

    // A rollback that failed says so with the host's text: it is never taken for one that worked.
    invokeMock.mockRejectedValue(new Error("command launch_status not allowed"));
    expect(await launch.getLaunchStatus()).toBeNull();
    expect(await launch.rollbackLaunchContent()).toEqual({
      disabled: null,
      failure: "command launch_status not allowed",
    });
    expect(await launch.invokeHostCommand("launch_check")).toBeNull();
  });
});

describe("LaunchFrame", () => {
  type Handlers = Pick<LaunchFrameProps, "onLiftoff" | "onFinished" | "onKey" | "onBroken">;

  async function mountFrame(clock: FocusClock | null = null) {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval"] });
    vi.resetModules();
    const { LaunchFrame } = await import("./LaunchFrame");
    const handlers: Handlers = {
      onLiftoff: vi.fn(),
      onFinished: vi.fn(),
      onKey: vi.fn(),
      onBroken: vi.fn(),
    };
    const base = {
      minutes: 25,
      title: "Unit 3",
      subject: "英语",
      color: "#FF9F0A",
      seed: "abc",
      finishRequest: null,
      ...handlers,
    };
    const view = render(<LaunchFrame {...base} clock={clock} />);
    const frame = view.container.querySelector("iframe")!;
    const posted = vi.spyOn(frame.contentWindow!, "postMessage");
    const fromPage = (data: unknown, init: { source?: Window | null; origin?: string } = {}) =>
      act(() => {
        window.dispatchEvent(
          new MessageEvent("message", {
            data,
            source: init.source === undefined ? frame.contentWindow : init.source,
            origin: init.origin ?? origin,
          }),
        );
      });
    const rerender = (props: Partial<LaunchFrameProps>) =>
      view.rerender(<LaunchFrame {...base} clock={clock} {...props} />);
    return { view, frame, posted, fromPage, rerender, handlers };
  }

  it("is a sandboxed frame on the launch page's address", async () => {
    const { frame } = await mountFrame();
    expect(frame.getAttribute("src")).toBe(
      "tvlaunch://localhost/index.html?embed=1&min=25&title=Unit+3&subject=%E8%8B%B1%E8%AF%AD&color=FF9F0A&seed=abc&top=64",
    );
    expect(frame.getAttribute("sandbox")).toBe("allow-scripts allow-same-origin");
    expect(frame.getAttribute("allow")).toBe("fullscreen");
    expect(frame.getAttribute("title")).toBe("发射");
    expect(frame.className).toBe("launch-frame");
  });

  it("keeps its address when its properties change", async () => {
    const { frame, rerender } = await mountFrame();
    const address = frame.getAttribute("src");
    rerender({ minutes: 40, title: "other" });
    expect(frame.getAttribute("src")).toBe(address);
  });

  it("passes on tagged messages from its own page and ignores the rest", async () => {
    const { fromPage, handlers } = await mountFrame();
    const other = document.createElement("iframe");
    document.body.append(other);
    fromPage({ tv: 1, type: "liftoff" }, { source: other.contentWindow });
    fromPage({ tv: 1, type: "liftoff" }, { source: window });
    fromPage({ tv: 1, type: "liftoff" }, { origin: "tavrel://localhost" });
    fromPage({ tv: "1", type: "liftoff" });
    fromPage({ type: "liftoff" });
    fromPage(null);
    fromPage("liftoff");
    fromPage({ tv: 1, type: "key", code: "Enter" });
    expect(handlers.onLiftoff).not.toHaveBeenCalled();
    expect(handlers.onKey).not.toHaveBeenCalled();

    fromPage({ tv: 1, type: "liftoff" });
    fromPage({ tv: 1, type: "key", code: "Space" });
    fromPage({ tv: 1, type: "key", code: "Escape" });
    fromPage({ tv: 1, type: "finished", summary: { code: "TV-1", early: "yes", sats: ["a"] } });
    fromPage({ tv: 1, type: "finished", summary: "nothing" });
    expect(handlers.onLiftoff).toHaveBeenCalledTimes(1);
    expect(vi.mocked(handlers.onKey).mock.calls).toEqual([["Space"], ["Escape"]]);
    expect(vi.mocked(handlers.onFinished).mock.calls).toEqual([
      [expect.objectContaining({ code: "TV-1", early: false, sats: ["a"] })],
      [null],
    ]);

    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    fromPage({ tv: 1, type: "error", msg: "no WebGL" });
    expect(warn).toHaveBeenCalledWith("launch page:", "no WebGL");
    other.remove();
  });

  it("reports a page that never says ready, once, even after lift-off", async () => {
    const { fromPage, handlers } = await mountFrame();
    act(() => void vi.advanceTimersByTime(3000));
    fromPage({ tv: 1, type: "liftoff" });
    act(() => void vi.advanceTimersByTime(21_999));
    expect(handlers.onBroken).not.toHaveBeenCalled();
    act(() => void vi.advanceTimersByTime(1));
    expect(handlers.onBroken).toHaveBeenCalledTimes(1);
    fromPage({ tv: 1, type: "ready" });
    act(() => void vi.advanceTimersByTime(60_000));
    expect(handlers.onBroken).toHaveBeenCalledTimes(1);
  });

  it("is not broken once the page said ready, and stops its timers when it goes", async () => {
    const { fromPage, handlers, view } = await mountFrame();
    fromPage({ tv: 1, type: "ready" });
    act(() => void vi.advanceTimersByTime(30_000));
    expect(handlers.onBroken).not.toHaveBeenCalled();
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("sends the clock at once, on each change and every five seconds", async () => {
    const { posted, rerender } = await mountFrame();
    act(() => void vi.advanceTimersByTime(10_000));
    expect(posted).not.toHaveBeenCalled();

    const running: FocusClock = { startedAt: t0, pausedTotal: 0, pausedAt: null, rate: 1 };
    rerender({ clock: running });
    const clockMessage = (c: FocusClock) => [{ tv: 1, type: "clock", ...c }, "*"];
    expect(posted.mock.calls).toEqual([clockMessage(running)]);
    rerender({ clock: { ...running } }); // same values: nothing new
    expect(posted).toHaveBeenCalledTimes(1);

    const paused = { ...running, pausedAt: t0 + 20_000 };
    rerender({ clock: paused });
    expect(posted.mock.calls.at(-1)).toEqual(clockMessage(paused));
    act(() => void vi.advanceTimersByTime(4_999));
    expect(posted).toHaveBeenCalledTimes(2);
    act(() => void vi.advanceTimersByTime(1));
    expect(posted).toHaveBeenCalledTimes(3);
    expect(posted.mock.calls.at(-1)).toEqual(clockMessage(paused));

    const resumed = { ...running, pausedTotal: 7000 };
    rerender({ clock: resumed });
    expect(posted.mock.calls.at(-1)).toEqual(clockMessage(resumed));

    rerender({ clock: null });
    posted.mockClear();
    act(() => void vi.advanceTimersByTime(20_000));
    expect(posted).not.toHaveBeenCalled();
  });

  it("asks the page to finish and tells it the planner's visibility", async () => {
    const { posted, rerender } = await mountFrame();
    rerender({ finishRequest: { early: true } });
    expect(posted).toHaveBeenLastCalledWith({ tv: 1, type: "finish", early: true }, "*");

    const hidden = vi.spyOn(document, "hidden", "get").mockReturnValue(true);
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(posted).toHaveBeenLastCalledWith({ tv: 1, type: "visibility", visible: false }, "*");
    hidden.mockReturnValue(false);
    act(() => void document.dispatchEvent(new Event("visibilitychange")));
    expect(posted).toHaveBeenLastCalledWith({ tv: 1, type: "visibility", visible: true }, "*");
  });
});

describe("a launch-mode session", () => {
  async function setup(
    duration = 25,
    bundle: unknown = { protocol: 1, version: "1.0.0", minMinutes: 5 },
  ) {
    vi.useFakeTimers({
      toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"],
    });
    vi.setSystemTime(t0);
    vi.spyOn(globalThis, "fetch").mockResolvedValue(jsonResponse(bundle));
    invokeMock.mockResolvedValue("1.0.0");
    localStorage.setItem("tavrel.focusMode", "launch");
    vi.resetModules();
    const { FocusSession } = await import("../session/FocusSession");
    const planner = await import("../../planner");
    const { UIContext } = await import("../../ui/ui-context");
    planner.replaceData({
      ...planner.emptyData(),
      subjects: [{ id: "en", name: "英语", color: "#FF9F0A", kind: "course", order: 0 }],
      items: [
        {
          id: "abc",
          title: "Unit 3",
          note: "",
          start: t0,
          duration,
          kind: "focus",
          done: false,
          subjectId: "en",
        },
      ],
    });
    const record = vi.spyOn(planner.plannerActions, "recordFocus");
    const confirm = vi.fn<(request: ConfirmRequest | null) => void>();
    const context = { now: Date.now(), openEditor: vi.fn(), startFocus: vi.fn(), confirm };
    render(
      <StrictMode>
        <UIContext.Provider value={context}>
          <FocusSession itemId="abc" onClose={vi.fn()} />
        </UIContext.Provider>
      </StrictMode>,
    );
    // The bundle description arrives; the launch card becomes available.
    await act(async () => {});
    const frame = () => document.querySelector<HTMLIFrameElement>("iframe.launch-frame");
    const fromPage = (data: unknown) =>
      act(() => {
        window.dispatchEvent(
          new MessageEvent("message", { data, source: frame()!.contentWindow, origin }),
        );
      });
    return { record, frame, fromPage, confirm, getData: planner.getData };
  }

  afterEach(() => localStorage.clear());

  it.each<[string, unknown, string | null]>([
    ["a limit above the item", 30, "至少需要 30 分钟"],
    ["a limit written as digits", "30", "至少需要 30 分钟"],
    ["a limit at the item's length", 20, null],
    ["a limit that is no number", "thirty", null],
    ["no limit", undefined, null],
  ])("with %s, a 20-minute item's launch card reads accordingly", async (_n, min, blocked) => {
    await setup(20, { protocol: 1, version: "1.0.0", minMinutes: min });
    const go = document.querySelector<HTMLButtonElement>(".picker-go")!;
    const card = document.querySelector(".mode-card-launch")!;
    expect(go.disabled).toBe(blocked !== null);
    expect(go.textContent).toContain(blocked ?? "进入发射台");
    expect(card.classList.contains("is-off")).toBe(blocked !== null);
    expect(card.textContent).toContain(blocked ?? "检查、倒计时、点火，专注一整个任务");
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    expect(document.querySelector(".focus.stage-board") !== null).toBe(blocked === null);
  });

  it("takes Space and Escape from the page, and tells the page each pause", async () => {
    const { fromPage, frame, confirm } = await setup();
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    fromPage({ tv: 1, type: "ready" });
    fromPage({ tv: 1, type: "key", code: "Space" }); // not running yet: nothing
    expect(document.querySelector(".focus.stage-board")).not.toBeNull();
    fromPage({ tv: 1, type: "liftoff" });
    const posted = vi.spyOn(frame()!.contentWindow!, "postMessage");
    act(() => void vi.advanceTimersByTime(40_000));

    fromPage({ tv: 1, type: "key", code: "Space" });
    expect(screen.getByText("已暂停 · 空格继续")).toBeTruthy();
    expect(posted).toHaveBeenLastCalledWith(
      { tv: 1, type: "clock", startedAt: t0, pausedTotal: 0, pausedAt: t0 + 40_000, rate: 1 },
      "*",
    );
    act(() => void vi.advanceTimersByTime(7_000));
    fromPage({ tv: 1, type: "key", code: "Space" });
    expect(posted).toHaveBeenLastCalledWith(
      { tv: 1, type: "clock", startedAt: t0, pausedTotal: 7_000, pausedAt: null, rate: 1 },
      "*",
    );

    fromPage({ tv: 1, type: "key", code: "Escape" });
    expect(confirm).toHaveBeenCalledWith(expect.objectContaining({ title: "放弃这次专注？" }));
    expect(document.querySelector(".focus.stage-run")).not.toBeNull();
  });

  it("rolls a page that never gets ready back once and offers another mode", async () => {
    const { frame } = await setup();
    const rollbacks = () => invokeMock.mock.calls.filter(([c]) => c === "launch_rollback").length;
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    expect(frame()).not.toBeNull();
    expect(screen.getByRole("status").textContent).toBe("正在载入发射场…");
    expect(screen.queryByText("发射场没能载入")).toBeNull();
    act(() => void vi.advanceTimersByTime(25_000));
    expect(screen.getByText("发射场没能载入")).toBeTruthy();
    expect(screen.queryByText("正在载入发射场…")).toBeNull();
    expect(rollbacks()).toBe(1);
    fireEvent.click(screen.getByRole("button", { name: "换个方式" }));
    expect(document.querySelector(".focus.stage-choose")).not.toBeNull();

    // A second board stage: a new frame and deadline, the notice at once, no second rollback.
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    expect(screen.getByText("发射场没能载入")).toBeTruthy();
    act(() => void vi.advanceTimersByTime(25_000));
    expect(rollbacks()).toBe(1);
  });

  it("says that a rollback failed, with the host's reason, instead of claiming it", async () => {
    const { frame } = await setup();
    const cause =
      "the launch bundle 1.2.0 was not disabled: bad.json could not be written: No space left on device (os error 28)";
    invokeMock.mockImplementation((command: string) =>
      command === "launch_rollback" ? Promise.reject(new Error(cause)) : Promise.resolve(null),
    );
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    expect(frame()).not.toBeNull();
    await act(async () => void vi.advanceTimersByTime(25_000));
    expect(screen.getByText("发射场没能载入")).toBeTruthy();
    expect(screen.queryByText(/已停用/)).toBeNull();
    expect(
      screen.getByText(
        `这一版发射内容没能停用（${cause}），下次打开还会是它。这次可以换个专注方式。`,
      ),
    ).toBeTruthy();
  });

  it("keeps a run that lifted off without ready going, rolling back quietly", async () => {
    const { fromPage } = await setup();
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    act(() => void vi.advanceTimersByTime(3000));
    fromPage({ tv: 1, type: "liftoff" });
    expect(document.querySelector(".focus.stage-run")).not.toBeNull();
    act(() => void vi.advanceTimersByTime(22_000));
    expect(invokeMock).toHaveBeenCalledWith("launch_rollback");
    expect(document.querySelector(".focus.stage-run")).not.toBeNull();
    expect(screen.queryByText("发射场没能载入")).toBeNull();
    expect(screen.getByText("24:38")).toBeTruthy();
  });

  it("runs from lift-off to the keepsake with the page's report", async () => {
    const { fromPage, frame, record, getData: data } = await setup();
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    fromPage({ tv: 1, type: "ready" });
    fromPage({ tv: 1, type: "liftoff" });
    const posted = vi.spyOn(frame()!.contentWindow!, "postMessage");
    act(() => void vi.advanceTimersByTime(25 * 60_000));
    await act(async () => {});
    expect(posted).toHaveBeenCalledWith({ tv: 1, type: "finish", early: false }, "*");
    expect(record).toHaveBeenCalledTimes(1);
    expect(data().sessions).toHaveLength(1);

    // Drawn at once without a report ...
    expect(screen.getByText("载荷已部署")).toBeTruthy();
    expect(screen.queryByText("卫星")).toBeNull();
    expect(document.querySelector("div.launch-card-patch")).not.toBeNull();
    // ... and again when it arrives.
    fromPage({
      tv: 1,
      type: "finished",
      summary: {
        code: "TV-482",
        deployed: 3,
        sats: ["a", "b", "c", "d"],
        orbits: 2,
        recovered: "booster",
      },
    });
    expect(screen.getByText("TAVREL · TV-482")).toBeTruthy();
    expect(screen.getByText("3 / 4 颗")).toBeTruthy();
    expect(screen.getByText("2 圈")).toBeTruthy();
    expect(screen.getByText("一级已回收")).toBeTruthy();
    expect(document.querySelector(".keepsake-line")?.textContent).toBe(
      "09:00 点火，09:25 任务完成，专注 25 分钟。",
    );
  });

  it("shows an early return on the card", async () => {
    const { fromPage } = await setup();
    fireEvent.keyDown(window, { key: "Enter", code: "Enter" });
    fromPage({ tv: 1, type: "ready" });
    fromPage({ tv: 1, type: "liftoff" });
    act(() => void vi.advanceTimersByTime(10 * 60_000));
    fireEvent.click(screen.getByRole("button", { name: /提前返航/ }));
    await act(async () => {});
    // Without a report the line still says the mission was completed.
    expect(document.querySelector(".keepsake-line")?.textContent).toBe(
      "09:00 点火，09:10 任务完成，专注 10 分钟。",
    );
    fromPage({
      tv: 1,
      type: "finished",
      summary: { early: true, patch: "data:image/jpeg;base64,x" },
    });
    expect(screen.getByText("任务提前结束")).toBeTruthy();
    expect(document.querySelector(".keepsake-line")?.textContent).toBe(
      "09:00 点火，09:10 提前返航，专注 10 分钟。",
    );
    expect(screen.queryByAltText("任务徽章")).toBeNull();
  });
});
