import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { keyStorage, storageKeys } from "../../planner";
import { setAsideText, StorageNotices } from "./StorageNotices";

afterEach(() => vi.restoreAllMocks());

it("shows a lasting notice while a write has not landed and clears it once one does", () => {
  render(<StorageNotices />);
  expect(screen.queryByRole("alert")).toBeNull();
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new DOMException("full", "QuotaExceededError");
  });
  act(() => keyStorage.write(storageKeys.focusMode, "launch"));
  expect(screen.getByRole("alert").textContent).toBe(
    "最近的修改还没有保存：浏览器的存储空间已满。修改还在窗口里，程序会自动重试，存好后这条提示会消失。",
  );
  expect(keyStorage.read(storageKeys.focusMode)).toBe("launch");

  vi.restoreAllMocks();
  act(() => keyStorage.write(storageKeys.focusMode, "launch"));
  expect(screen.queryByRole("alert")).toBeNull();
  expect(localStorage.getItem(storageKeys.focusMode)).toBe("launch");
});

it("names the key that holds an unreadable document, until it is read", async () => {
  localStorage.setItem(storageKeys.data, '{"version":1,"items":"oops"}');
  vi.resetModules();
  const planner = await import("../../planner");
  const notices = await import("./StorageNotices");
  render(<notices.StorageNotices />);
  expect(screen.getByRole("status").textContent).toContain(
    setAsideText("tavrel.data.v1.unreadable"),
  );
  expect(planner.getSetAsideKey()).toBe("tavrel.data.v1.unreadable");
  fireEvent.click(screen.getByRole("button", { name: "知道了" }));
  expect(screen.queryByRole("status")).toBeNull();
});
