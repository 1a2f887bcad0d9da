import { afterEach, describe, expect, it, vi } from "vitest";
import {
  checkLaunchContent,
  getLaunchStatus,
  invokeHostCommand,
  launchAddress,
  launchBase,
  launchBaseFor,
  loadBundleInfo,
  rollbackLaunchContent,
  sanitizeReport,
  type LaunchReport,
} from "./launch";

afterEach(() => vi.restoreAllMocks());

const empty: LaunchReport = {
  code: "",
  minutes: 0,
  early: false,
  recovered: "none",
  sats: [],
  deployed: 0,
  orbits: 0,
  payload: "",
  patch: "",
};

describe("sanitizeReport", () => {
  it.each([undefined, null, false, 0, "", "report", 42, true])("gives null for %j", (value) => {
    expect(sanitizeReport(value)).toBeNull();
  });

  it("reads an array as an object with every member defaulted", () => {
    expect(sanitizeReport([])).toEqual(empty);
  });

  const png = "data:image/png;base64,iVBORw0KGgo=";
  it.each<[string, Record<string, unknown>, Partial<LaunchReport>]>([
    ["a long code is cut", { code: "ABCDEFGHIJKLMNOPQRST" }, { code: "ABCDEFGHIJKLMNOP" }],
    ["a code that is no text", { code: 12 }, { code: "" }],
    ["minutes as a text", { minutes: "25" }, { minutes: 0 }],
    ["minutes not finite", { minutes: Infinity }, { minutes: 0 }],
    ["minutes as a number", { minutes: 24.5 }, { minutes: 24.5 }],
    ["early as a text", { early: "true" }, { early: false }],
    ["early true", { early: true }, { early: true }],
    ["recovered in capitals", { recovered: "BOTH" }, { recovered: "none" }],
    ["recovered booster", { recovered: "booster" }, { recovered: "booster" }],
    ["recovered both", { recovered: "both" }, { recovered: "both" }],
    [
      "sats keep their first eight texts",
      { sats: ["a", 1, "b", "c", "d", 2, "e", "f", "g", "h", "i", "j"] },
      { sats: ["a", "b", "c", "d", "e", "f", "g", "h"] },
    ],
    ["sats that are no array", { sats: "a,b" }, { sats: [] }],
    ["deployed and orbits", { deployed: 3, orbits: NaN }, { deployed: 3, orbits: 0 }],
    ["a long payload is cut", { payload: "x".repeat(80) }, { payload: "x".repeat(60) }],
    ["a PNG patch", { patch: png }, { patch: png }],
    ["a JPEG patch", { patch: "data:image/jpeg;base64,/9j/" }, { patch: "" }],
    ["a patch that is too long", { patch: png + "A".repeat(2_000_000) }, { patch: "" }],
  ])("%s", (_name, sent, expected) => {
    expect(sanitizeReport(sent)).toEqual({ ...empty, ...expected });
  });

  it("counts code units when cutting", () => {
    const code = "🚀".repeat(10); // 20 UTF-16 code units
    expect(sanitizeReport({ code })?.code).toBe(code.slice(0, 16));
  });
});

describe("the launch page's address", () => {
  it("is a form query in a fixed order", () => {
    const address = launchAddress("tvlaunch://localhost/", {
      minutes: 25,
      title: "Unit 3",
      subject: "英语",
      color: "#FF9F0A",
      seed: "abc",
    });
    expect(address).toBe(
      "tvlaunch://localhost/index.html?embed=1&min=25&title=Unit+3&subject=%E8%8B%B1%E8%AF%AD" +
        "&color=FF9F0A&seed=abc&top=64",
    );
  });

  it("escapes everything but letters, digits and *-._", () => {
    const address = launchAddress("http://tvlaunch.localhost/", {
      minutes: 0.5,
      title: "a&b=c+d/e?f#g~*-._",
      subject: "",
      color: "7D7BFF",
      seed: "id 1",
    });
    expect(address).toBe(
      "http://tvlaunch.localhost/index.html?embed=1&min=0.5&title=a%26b%3Dc%2Bd%2Fe%3Ff%23g%7E*-._" +
        "&subject=&color=7D7BFF&seed=id+1&top=64",
    );
  });
});

describe("the scheme's base", () => {
  it.each<[boolean, string, string | null]>([
    [
      true,
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 Edg/120",
      "http://tvlaunch.localhost/",
    ],
    [true, "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "tvlaunch://localhost/"],
    [true, "Mozilla/5.0 (windows)", "tvlaunch://localhost/"],
    [false, "Mozilla/5.0 (Windows NT 10.0)", null],
  ])("in the host %s with %s", (shell, agent, base) => {
    expect(launchBaseFor(shell, agent)).toBe(base);
  });
});

describe("outside the host", () => {
  it("has no base and asks nothing", async () => {
    const fetchSpy = vi.spyOn(globalThis, "fetch");
    expect(launchBase).toBeNull();
    expect(await loadBundleInfo()).toBeNull();
    expect(await invokeHostCommand("launch_status")).toBeNull();
    expect(await getLaunchStatus()).toBeNull();
    expect(await checkLaunchContent()).toBeNull();
    expect(await rollbackLaunchContent()).toEqual({ disabled: null, failure: null });
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});
