import { act, render, screen } from "@testing-library/react";
import { Suspense } from "react";
import { describe, expect, it, vi } from "vitest";
import { preloadable } from "./preloadable";

function Greeting({ name }: { name: string }) {
  return <p>你好 {name}</p>;
}

function shown(Component: React.ComponentType<{ name: string }>) {
  return render(
    <Suspense fallback={<p>loading</p>}>
      <Component name="小明" />
    </Suspense>,
  );
}

describe("preloadable", () => {
  it("renders in the first commit once preloaded, and fetches its code once", async () => {
    const load = vi.fn(() => Promise.resolve(Greeting));
    const overlay = preloadable(load);
    await overlay.preload();
    await overlay.preload();
    shown(overlay.Component);
    // No fallback in between: the component is there synchronously.
    expect(screen.getByText("你好 小明")).toBeTruthy();
    expect(screen.queryByText("loading")).toBeNull();
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("without a preload it suspends, then shows the component", async () => {
    const overlay = preloadable(() => Promise.resolve(Greeting));
    shown(overlay.Component);
    expect(screen.getByText("loading")).toBeTruthy();
    expect(await screen.findByText("你好 小明")).toBeTruthy();
  });

  it("a failed preload is quiet and a later use fetches again", async () => {
    const load = vi
      .fn<() => Promise<typeof Greeting>>()
      .mockRejectedValueOnce(new Error("chunk missing"))
      .mockResolvedValue(Greeting);
    const overlay = preloadable(load);
    await expect(overlay.preload()).resolves.toBeUndefined();
    await act(async () => {
      shown(overlay.Component);
    });
    expect(await screen.findByText("你好 小明")).toBeTruthy();
    expect(load).toHaveBeenCalledTimes(2);
  });
});
