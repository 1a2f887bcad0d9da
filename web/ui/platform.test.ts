import { afterEach, describe, expect, test, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../testing";

async function loadWith(platform: string, userAgent: string, inHost = false) {
  vi.resetModules();
  vi.spyOn(navigator, "platform", "get").mockReturnValue(platform);
  vi.spyOn(navigator, "userAgent", "get").mockReturnValue(userAgent);
  if (inHost) installFakeBridge();
  return import("./platform");
}

afterEach(() => {
  vi.restoreAllMocks();
  removeFakeBridge();
});

describe("platform flags", () => {
  test.each([
    ["MacIntel", "", true],
    ["iPhone", "", true],
    ["iPad", "", true],
    ["Win32", "Mozilla/5.0 (Windows NT 10.0; Win64; x64)", false],
    ["Linux x86_64", "Mozilla/5.0 (X11; Linux x86_64)", false],
    // The user agent counts only when the platform name is empty.
    ["", "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)", true],
    ["", "Mozilla/5.0 (Windows NT 10.0)", false],
    ["Linux x86_64", "Mozilla/5.0 (Macintosh)", false],
  ])("platform %j with agent %j: isMac %s", async (platform, agent, mac) => {
    const flags = await loadWith(platform, agent);
    expect(flags.isMac).toBe(mac);
    expect(flags.shortcutModifier).toBe(mac ? "⌘" : "Ctrl");
  });

  test("inShell follows the host's bridge object", async () => {
    expect((await loadWith("Win32", "")).inShell).toBe(false);
    expect((await loadWith("Win32", "", true)).inShell).toBe(true);
  });

  test("the drag-region marker", async () => {
    const flags = await loadWith("Win32", "");
    expect(flags.dragRegionAttr).toBe("data-tavrel-drag-region");
    expect(flags.dragRegionProps).toEqual({ "data-tavrel-drag-region": "" });
  });
});
