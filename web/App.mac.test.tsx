import { fireEvent, render, screen } from "@testing-library/react";
import { expect, test, vi } from "vitest";

vi.mock("./ui/platform", async (importOriginal) => ({
  ...(await importOriginal<typeof import("./ui/platform")>()),
  isMac: true,
  inShell: true,
  shortcutModifier: "⌘",
}));
vi.mock("./views/today/TodayPage", () => ({ TodayPage: () => null }));
vi.mock("./views/week/WeekPage", () => ({ WeekPage: () => null }));
vi.mock("./views/editor/EditorSheet", () => ({
  EditorSheet: ({ request }: { request: { kind: string } }) => (
    <div data-testid="editor">{request.kind}</div>
  ),
}));

const { App } = await import("./App");

test("on an Apple system inside the host the Command key drives the shortcuts", () => {
  render(<App />);
  expect(document.querySelector(".app")?.className).toBe("app is-mac is-shell");
  expect(screen.getByRole("button", { name: "本周" }).title).toBe("⌘2");
  expect(screen.getByRole("button", { name: "新建" }).title).toBe("新建 (⌘N)");
  const current = () => screen.getByRole("button", { current: "page" }).textContent;

  expect(fireEvent.keyDown(window, { key: "2", ctrlKey: true })).toBe(true);
  expect(current()).toBe("今天");
  expect(fireEvent.keyDown(window, { key: "2", metaKey: true })).toBe(false);
  expect(current()).toBe("本周");
  fireEvent.keyDown(window, { key: "n", metaKey: true });
  expect(screen.getByTestId("editor").textContent).toBe("plan");
});
