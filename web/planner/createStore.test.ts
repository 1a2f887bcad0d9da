import { act, renderHook } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { createStore, useStore } from "./createStore";

describe("createStore", () => {
  test("a component reads the value and renders again on every change", () => {
    const store = createStore({ count: 1 });
    const { result } = renderHook(() => useStore(store));
    expect(result.current).toEqual({ count: 1 });
    act(() => store.set({ count: 2 }));
    expect(result.current).toEqual({ count: 2 });
    expect(store.get()).toBe(result.current);
  });

  test("a failing listener keeps no other from hearing, and its error still surfaces", () => {
    const store = createStore(0);
    const heard: number[] = [];
    store.subscribe(() => {
      throw new Error("listener broke");
    });
    store.subscribe(() => heard.push(store.get()));
    expect(() => store.set(5)).toThrow("listener broke");
    expect(heard).toEqual([5]);
  });

  test("one that unsubscribed during a round is not called; one that left is never called", () => {
    const store = createStore("a");
    const late = vi.fn();
    let stopLate = () => {};
    store.subscribe(() => stopLate());
    stopLate = store.subscribe(late);
    const gone = vi.fn();
    store.subscribe(gone)();
    store.set("b");
    expect(late).not.toHaveBeenCalled();
    expect(gone).not.toHaveBeenCalled();
  });
});
