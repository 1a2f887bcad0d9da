import { act, render, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { useClock, useUIContext } from "./ui-context";

describe("useUIContext", () => {
  test("fails outside App", () => {
    // React and jsdom also report the thrown error; keep the output clean.
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const swallow = (event: ErrorEvent) => event.preventDefault();
    window.addEventListener("error", swallow);
    try {
      expect(() => renderHook(() => useUIContext())).toThrow("UIContext missing");
    } finally {
      window.removeEventListener("error", swallow);
      quiet.mockRestore();
    }
  });
});

describe("useClock", () => {
  const start = Date.parse("2025-03-10T09:00:00+01:00");
  let hidden = false;

  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(start);
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  const changeVisibility = (to: boolean) =>
    act(() => {
      hidden = to;
      document.dispatchEvent(new Event("visibilitychange"));
    });

  test("ticks every interval", () => {
    const { result } = renderHook(() => useClock(15_000));
    expect(result.current).toBe(start);
    act(() => {
      vi.advanceTimersByTime(14_999);
    });
    expect(result.current).toBe(start);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(result.current).toBe(start + 15_000);
  });

  test("refreshes at once when the page is hidden and when it is shown", () => {
    const { result } = renderHook(() => useClock(15_000));
    vi.setSystemTime(start + 4_000);
    changeVisibility(true);
    expect(result.current).toBe(start + 4_000);
    vi.setSystemTime(start + 9 * 60_000);
    changeVisibility(false);
    expect(result.current).toBe(start + 9 * 60_000);
  });

  test("stops its timer and listener when it goes away", () => {
    const renders = vi.fn();
    function Probe() {
      renders(useClock(15_000));
      return null;
    }
    const { unmount } = render(<Probe />);
    unmount();
    const count = renders.mock.calls.length;
    act(() => {
      vi.advanceTimersByTime(60_000);
    });
    changeVisibility(true);
    expect(renders).toHaveBeenCalledTimes(count);
    expect(vi.getTimerCount()).toBe(0);
  });
});
