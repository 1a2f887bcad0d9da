import { describe, expect, test } from "vitest";
import { fireEvent, screen, within } from "@testing-library/react";
import { getData } from "../../planner";
import type { Item, Subject } from "../../planner";
import { documentWith, openSheet } from "./test-host";

const now = new Date(2025, 2, 10, 10, 1).getTime();
const math: Subject = { id: "math", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 };
const item: Item = {
  id: "i1",
  title: "第 4 章习题",
  note: "",
  start: new Date(2025, 2, 10, 14, 0).getTime(),
  duration: 50,
  kind: "focus",
  done: false,
  subjectId: "math",
};
const base = () => documentWith({ subjects: [math], items: [item] });

const form = () => document.querySelector("form.form") as HTMLFormElement;
const saveButton = () => screen.getByRole("button", { name: "保存" });

describe("EditorSheet", () => {
  test("is mounted on the document body, outside the host's tree", () => {
    const { container } = openSheet({ kind: "plan" }, base(), now);
    const dialog = screen.getByRole("dialog");
    expect(container.contains(dialog)).toBe(false);
    expect(dialog.parentElement?.className).toBe("scrim");
    expect(dialog.parentElement?.parentElement).toBe(document.body);
    expect(dialog.getAttribute("aria-modal")).toBe("true");
  });

  test("a new record shows the kind switch at the request's kind; an existing one does not", () => {
    openSheet({ kind: "quiz" }, base(), now);
    const kinds = screen.getAllByRole("radio").map((t) => [t.textContent, t.ariaChecked]);
    expect(kinds.slice(0, 4)).toEqual([
      ["安排", "false"],
      ["小测", "true"],
      ["想法", "false"],
      ["课程", "false"],
    ]);
    expect(screen.getByRole("heading").textContent).toBe("新小测");
  });

  test.each([
    ["plan", { kind: "plan" as const, item }, "编辑安排"],
    ["subject", { kind: "subject" as const, subject: math }, "编辑课程"],
  ])("an existing %s opens without the kind switch", (_kind, request, heading) => {
    openSheet(request, base(), now);
    expect(screen.getByRole("heading").textContent).toBe(heading);
    expect(screen.queryByRole("radio", { name: "安排" })).toBeNull();
  });

  test("switching away and back drops what was typed and restores the prefill", () => {
    openSheet({ kind: "plan", prefill: "吉他换一套新弦", ideaId: "idea1" }, base(), now);
    const title = screen.getByPlaceholderText("要做什么") as HTMLInputElement;
    expect(title.value).toBe("吉他换一套新弦");
    fireEvent.change(title, { target: { value: "别的" } });
    fireEvent.click(screen.getByRole("radio", { name: "小测" }));
    expect(screen.getByRole("heading").textContent).toBe("新小测");
    fireEvent.change(screen.getByPlaceholderText("名称，比如「AI 导论小测」"), {
      target: { value: "半截" },
    });
    fireEvent.click(screen.getByRole("radio", { name: "想法" }));
    expect(screen.getByPlaceholderText("冒出什么念头了？")).toBe(document.activeElement);
    fireEvent.click(screen.getByRole("radio", { name: "小测" }));
    expect(
      (screen.getByPlaceholderText("名称，比如「AI 导论小测」") as HTMLInputElement).value,
    ).toBe("");
    fireEvent.click(screen.getByRole("radio", { name: "安排" }));
    expect((screen.getByPlaceholderText("要做什么") as HTMLInputElement).value).toBe(
      "吉他换一套新弦",
    );
  });

  test("the title field has the keyboard focus", () => {
    openSheet({ kind: "plan" }, base(), now);
    expect(document.activeElement).toBe(screen.getByPlaceholderText("要做什么"));
  });

  test("submitting saves only while saving is allowed", () => {
    const sheet = openSheet({ kind: "plan" }, base(), now);
    expect((saveButton() as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByPlaceholderText("要做什么"), { target: { value: "   " } });
    fireEvent.submit(form());
    expect(sheet.isOpen()).toBe(true);
    expect(getData().items).toHaveLength(1);

    fireEvent.change(screen.getByPlaceholderText("要做什么"), { target: { value: "  背单词 " } });
    fireEvent.submit(form());
    expect(sheet.isOpen()).toBe(false);
    expect(getData().items.map((i) => i.title)).toEqual(["第 4 章习题", "背单词"]);
  });

  test("no button but 保存 submits: switches, chips and swatches only set their field", () => {
    const sheet = openSheet({ kind: "plan" }, base(), now);
    fireEvent.change(screen.getByPlaceholderText("要做什么"), { target: { value: "背单词" } });
    const local = within(form());
    fireEvent.click(local.getByRole("radio", { name: "生活" }));
    fireEvent.click(local.getByRole("button", { name: "45 分钟" }));
    fireEvent.click(screen.getByRole("radio", { name: "安排" }));
    expect(sheet.isOpen()).toBe(true);
    expect(getData().items).toHaveLength(1);
    expect(local.getByRole("radio", { name: "生活" }).className).toBe("is-on");
    expect(local.getByRole("button", { name: "45 分钟" }).className).toBe("chip-btn is-on");

    fireEvent.click(screen.getByRole("radio", { name: "课程" }));
    fireEvent.change(screen.getByPlaceholderText("名称，比如「高等数学」"), {
      target: { value: "吉他" },
    });
    fireEvent.click(screen.getByRole("radio", { name: "爱好" }));
    fireEvent.click(screen.getByRole("button", { name: "颜色 #BF5AF2" }));
    expect(sheet.isOpen()).toBe(true);
    expect(getData().subjects).toHaveLength(1);
    expect(screen.getByText("爱好没有考试，几天没碰会在今天页提醒你。")).toBeTruthy();

    fireEvent.click(saveButton());
    expect(sheet.isOpen()).toBe(false);
    expect(getData().subjects[1]).toMatchObject({ name: "吉他", kind: "hobby", color: "#BF5AF2" });
  });

  test("取消, Escape and a press on the backdrop close without saving; presses inside do not", () => {
    const closers: [string, () => void][] = [
      ["取消", () => fireEvent.click(screen.getByRole("button", { name: "取消" }))],
      ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
      ["backdrop", () => fireEvent.mouseDown(screen.getByRole("dialog").parentElement!)],
    ];
    for (const [name, close] of closers) {
      const sheet = openSheet({ kind: "plan" }, base(), now);
      fireEvent.change(screen.getByPlaceholderText("要做什么"), { target: { value: "背单词" } });
      fireEvent.mouseDown(screen.getByRole("dialog"));
      fireEvent.mouseDown(screen.getByPlaceholderText("要做什么"));
      expect(sheet.isOpen(), name).toBe(true);
      close();
      expect(sheet.isOpen(), name).toBe(false);
      expect(getData().items, name).toHaveLength(1);
      sheet.unmount();
    }
  });

  test("Escape closes only the confirm dialog over the sheet; a second one closes the sheet", () => {
    const sheet = openSheet({ kind: "plan", item }, base(), now);
    fireEvent.change(screen.getByPlaceholderText("要做什么"), { target: { value: "改过的" } });
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    fireEvent.keyDown(window, { key: "Escape" });
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(sheet.isOpen()).toBe(true);
    expect((screen.getByPlaceholderText("要做什么") as HTMLInputElement).value).toBe("改过的");
    fireEvent.keyDown(window, { key: "Escape" });
    expect(sheet.isOpen()).toBe(false);
    expect(getData().items).toEqual([item]);
  });

  test("Escape while an input method is composing keeps the sheet", () => {
    const sheet = openSheet({ kind: "idea" }, base(), now);
    fireEvent.keyDown(window, { key: "Escape", isComposing: true });
    expect(sheet.isOpen()).toBe(true);
  });
});
