import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { ConfirmDialog } from "./ConfirmDialog";
import type { ConfirmRequest } from "./ui-context";

function setup(extra: Partial<ConfirmRequest> = {}) {
  const onConfirm = vi.fn();
  const onClose = vi.fn();
  const request: ConfirmRequest = {
    title: "删除这项安排？",
    message: "删除后无法恢复。",
    action: "删除",
    onConfirm,
    ...extra,
  };
  const { container } = render(<ConfirmDialog request={request} onClose={onClose} />);
  return { container, onConfirm, onClose };
}

describe("ConfirmDialog", () => {
  test("shows the request with the cancel button focused", () => {
    const { container } = setup();
    const dialog = screen.getByRole("alertdialog", { name: "删除这项安排？" });
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(dialog.className).toBe("alert");
    expect(container.firstElementChild?.className).toBe("scrim scrim-top");
    expect(screen.getByText("删除后无法恢复。").tagName).toBe("P");
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "取消" }));
  });

  test.each([
    [undefined, "btn-primary btn-sm"],
    [false, "btn-primary btn-sm"],
    [true, "btn-primary btn-sm is-danger"],
  ])("destructive %s draws the action as %s", (destructive, className) => {
    setup({ destructive });
    expect(screen.getByRole("button", { name: "删除" }).className).toBe(className);
  });

  test("the action runs the request, then closes", () => {
    const order: string[] = [];
    const onConfirm = vi.fn(() => order.push("confirm"));
    const onClose = vi.fn(() => order.push("close"));
    render(
      <ConfirmDialog
        request={{ title: "t", message: "m", action: "好", onConfirm }}
        onClose={onClose}
      />,
    );
    fireEvent.click(screen.getByRole("button", { name: "好" }));
    expect(order).toEqual(["confirm", "close"]);
  });

  test.each<[string, (container: HTMLElement) => void]>([
    ["取消", () => fireEvent.click(screen.getByRole("button", { name: "取消" }))],
    ["a press on the backdrop", (c) => fireEvent.mouseDown(c.firstElementChild!)],
    ["Escape", () => fireEvent.keyDown(document.body, { key: "Escape" })],
  ])("%s cancels", (_name, cancel) => {
    const { container, onConfirm, onClose } = setup();
    cancel(container);
    expect(onClose).toHaveBeenCalledTimes(1);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  test("presses inside the dialog and other keys do nothing", () => {
    const { onClose } = setup();
    fireEvent.mouseDown(screen.getByRole("alertdialog"));
    fireEvent.mouseDown(screen.getByText("删除后无法恢复。"));
    fireEvent.keyDown(document.body, { key: "Enter" });
    expect(onClose).not.toHaveBeenCalled();
  });

  test("keeps every key from the layers behind it", () => {
    const behind = vi.fn();
    window.addEventListener("keydown", behind);
    document.body.addEventListener("keydown", behind, true);
    try {
      const { onClose } = setup();
      // Space would pause a focus run behind the dialog.
      fireEvent.keyDown(document.body, { key: " ", code: "Space" });
      expect(onClose).not.toHaveBeenCalled();
      fireEvent.keyDown(document.body, { key: "Escape" });
      expect(onClose).toHaveBeenCalledTimes(1);
      expect(behind).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener("keydown", behind);
      document.body.removeEventListener("keydown", behind, true);
    }
  });

  test("removes its key listener when it goes away", () => {
    const onClose = vi.fn();
    const { unmount } = render(
      <ConfirmDialog
        request={{ title: "t", message: "m", action: "好", onConfirm() {} }}
        onClose={onClose}
      />,
    );
    unmount();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(onClose).not.toHaveBeenCalled();
  });
});
