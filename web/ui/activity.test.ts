import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  hostWindowEvent,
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
      case "hostActive":
      case "hostInactive":
        host.__TAVREL_WINDOW__!.active = step === "hostActive";
        window.dispatchEvent(new Event(hostWindowEvent));
        break;
    }
    vi.runAllTimers();
  };

  test.each<[string, boolean, Step[], boolean]>([
    ["starts active in a focused, visible page", false, [], false],
    ["a blurred window is inactive", false, ["blur"], true],
    ["focus makes it active again", false, ["blur", "focus"], false],
    ["focus moving into a frame keeps it active", false, ["blurIntoFrame"], false],
    ["a hidden page is inactive", false, ["hide"], true],
    ["a hidden page stays inactive with focus", false, ["hide", "focus"], true],
    ["shown again it is active", false, ["hide", "show"], false],
    ["in the host, before the host reports, focus decides", true, ["blur"], true],
    ["the host's inactive window wins over focus", true, ["hostInactive"], true],
    ["the host's active window wins over a lost focus", true, ["blur", "hostActive"], false],
    ["the host's active window is still hidden when hidden", true, ["hostActive", "hide"], true],
  ])("%s", (_name, inHost, steps, inactive) => {
    if (inHost) host.__TAVREL_WINDOW__ = { active: null, softwarePaint: false };
    stop = watchWindowActivity();
    steps.forEach(run);
    expect(root.classList.contains(inactiveClass)).toBe(inactive);
  });

  test("marks software painting only when the host says so", () => {
    stop = watchWindowActivity();
    expect(root.classList.contains(softwarePaintClass)).toBe(false);
    stop();
    host.__TAVREL_WINDOW__ = { active: null, softwarePaint: true };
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
