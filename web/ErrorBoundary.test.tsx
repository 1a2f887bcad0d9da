import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import { crashMessage, crashTitle, ErrorBoundary } from "./ErrorBoundary";

afterEach(() => vi.restoreAllMocks());

function Broken(): never {
  throw new Error("a damaged record");
}

it("shows a plain message with a reload instead of a blank window", () => {
  vi.spyOn(console, "error").mockImplementation(() => {});
  const reload = vi.fn();
  vi.spyOn(window, "location", "get").mockReturnValue({ ...window.location, reload });
  render(
    <ErrorBoundary>
      <Broken />
    </ErrorBoundary>,
  );
  expect(screen.getByRole("heading").textContent).toBe(crashTitle);
  expect(screen.getByText(crashMessage)).toBeTruthy();
  fireEvent.click(screen.getByRole("button", { name: "重新载入" }));
  expect(reload).toHaveBeenCalledTimes(1);
});
