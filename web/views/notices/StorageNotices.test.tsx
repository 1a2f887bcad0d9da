import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { getSetAsideKey, keyStorage, startPlanner, storageKeys } from "../../planner";
import { LiveRegion } from "../../ui/announce";
import { setAsideText, StorageNotices, unreadableDocumentText } from "./StorageNotices";

const notice = (selector: string) => document.querySelector(selector)?.textContent ?? null;

afterEach(() => vi.restoreAllMocks());

it("shows a lasting notice while a write has not landed and clears it once one does", () => {
  render(
    <>
      <StorageNotices />
      <LiveRegion />
    </>,
  );
  expect(notice(".storage-notice.is-error")).toBeNull();
  vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
    throw new DOMException("full", "QuotaExceededError");
  });
  act(() => keyStorage.write(storageKeys.focusMode, "launch"));
  const unsaved =
    "最近的修改还没有保存：浏览器的存储空间已满。修改还在窗口里，程序会自动重试，存好后这条提示会消失。";
  expect(notice(".storage-notice.is-error")).toBe(unsaved);
  // Also said once through the page's live region.
  expect(screen.getByRole("status").textContent).toBe(unsaved);
  expect(keyStorage.read(storageKeys.focusMode)).toBe("launch");

  vi.restoreAllMocks();
  act(() => keyStorage.write(storageKeys.focusMode, "launch"));
  expect(notice(".storage-notice.is-error")).toBeNull();
  expect(localStorage.getItem(storageKeys.focusMode)).toBe("launch");
});

it("names the key that holds an unreadable document, until it is read", () => {
  localStorage.setItem(storageKeys.data, '{"version":1,"items":"oops"}');
  startPlanner();
  render(<StorageNotices />);
  expect(notice(".storage-notice")).toContain(setAsideText("tavrel.data.v1.unreadable"));
  expect(getSetAsideKey()).toBe("tavrel.data.v1.unreadable");
  fireEvent.click(screen.getByRole("button", { name: "知道了" }));
  expect(notice(".storage-notice")).toBeNull();
});

it("names why a stored document could not be read, for as long as the page runs", () => {
  vi.spyOn(keyStorage, "unreadable").mockImplementation((k) =>
    k === storageKeys.data ? "not-a-file: tavrel.data.v1 is a folder" : null,
  );
  startPlanner();
  render(<StorageNotices />);
  const text = notice(".storage-notice.is-unreadable");
  expect(text).toBe(
    unreadableDocumentText({
      key: storageKeys.data,
      cause: "not-a-file: tavrel.data.v1 is a folder",
    }),
  );
  expect(text).toContain("它的位置上是一个文件夹");
  expect(text).toContain("「tavrel.data.v1」没有改动");
  expect(screen.queryByRole("button", { name: "知道了" })).toBeNull();
});
