import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  inactiveClass,
  softwarePaintClass,
  watchWindowActivity,
  type HostWindowState,
} from "./activity";

type Step = "focus" | "blur" | "blurIntoFrame" | "hide" | "show" | "hostActive" | "hostInactive";

describe("watchWindowActivity", () => {
  let visibility: DocumentVisibilityState;
  let hasFocus: boolean;
  let stop: () => void;
  const root = document.documentElement;
  const host = window as { __TAVREL_WINDOW__?: HostWindowState };

  beforeEach(() => {
    vi.useFakeTimers();
    visibility = "visible";
    hasFocus = true;
    Object.defineProperty(document, "visibilityState", {
      configurable: true,
      get: () => visibility,
    });
    vi.spyOn(document, "hasFocus").mockImplementation(() => hasFocus);
  });
  afterEach(() => {
    stop?.();
    delete host.__TAVREL_WINDOW__;
    root.className = "";
    vi.restoreAllMocks();
    vi.useRealTimers();
  });

  const run = (step: Step) => {
    switch (step) {
      case "focus":
        hasFocus = true;
        window.dispatchEvent(new Event("focus"));
        break;
      case "blur":
        hasFocus = false;
        window.dispatchEvent(new Event("blur"));
        break;
      case "blurIntoFrame":
        window.dispatchEvent(new Event("blur"));
        break;
      case "hide":
      case "show":
        visibility = step === "hide" ? "hidden" : "visible";
        document.dispatchEvent(new Event("visibilitychange"));
        break;
    }
    vi.runAllTimers();
  };

  test.each<[string, Step[], boolean]>([
    ["starts active in a focused, visible page", [], false],
    ["a blurred window is inactive", ["blur"], true],
    ["focus makes it active again", ["blur", "focus"], false],
    ["focus moving into a frame keeps it active", ["blurIntoFrame"], false],
    ["a hidden page is inactive", ["hide"], true],
    ["a hidden page stays inactive with focus", ["hide", "focus"], true],
    ["shown again it is active", ["hide", "show"], false],
  ])("%s", (_name, steps, inactive) => {
    stop = watchWindowActivity();
    steps.forEach(run);
    expect(root.classList.contains(inactiveClass)).toBe(inactive);
  });

  test("marks software painting only when the host says so", () => {
    stop = watchWindowActivity();
    expect(root.classList.contains(softwarePaintClass)).toBe(false);
    stop();
    host.__TAVREL_WINDOW__ = { softwarePaint: true };
    stop = watchWindowActivity();
    expect(root.classList.contains(softwarePaintClass)).toBe(true);
  });

  test("stops following once stopped", () => {
    stop = watchWindowActivity();
    stop();
    run("blur");
    expect(root.classList.contains(inactiveClass)).toBe(false);
  });
});
