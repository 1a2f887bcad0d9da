import { describe, expect, test } from "vitest";
import { fireEvent, screen, within } from "@testing-library/react";
import { getData, subjectPalette } from "../../planner";
import type { Item, Subject } from "../../planner";
import { documentWith, openSheet } from "./test-host";

const now = new Date(2025, 2, 10, 10, 0).getTime();
const subject = (color: string, order: number): Subject => ({
  id: `s${order}`,
  name: `课${order}`,
  color,
  kind: "course",
  order,
});
const nameField = () => screen.getByPlaceholderText("名称，比如「高等数学」") as HTMLInputElement;
const marked = () =>
  screen.getAllByRole("button", { name: /^颜色 / }).filter((b) => b.className.includes("is-on"));

describe("SubjectEditor", () => {
  test("with all ten colours in use a new subject starts with the first and goes last", () => {
    const all = subjectPalette.map((c, i) => subject(c, i * 2));
    openSheet({ kind: "subject" }, documentWith({ subjects: all }), now);
    expect(screen.getByRole("heading").textContent).toBe("新课程或爱好");
    expect(marked().map((b) => b.getAttribute("aria-label"))).toEqual(["颜色 #5E5CE6"]);
    expect(screen.getByText("课程可以挂小测，今天页会倒计时。")).toBeTruthy();
    fireEvent.change(nameField(), { target: { value: " 吉他 " } });
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(getData().subjects[10]).toMatchObject({
      name: "吉他",
      kind: "course",
      color: "#5E5CE6",
      order: 19,
    });
  });

  test("a colour from outside the palette is kept until a swatch is chosen", () => {
    const odd = { ...subject("#123456", 4), kind: "hobby" as const };
    openSheet({ kind: "subject", subject: odd }, documentWith({ subjects: [odd] }), now);
    expect(screen.getByRole("heading").textContent).toBe("编辑课程");
    expect(marked()).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(getData().subjects).toEqual([odd]);

    openSheet({ kind: "subject", subject: odd }, getData(), now);
    fireEvent.click(screen.getByRole("button", { name: "颜色 #30D158" }));
    fireEvent.click(screen.getByRole("radio", { name: "课程" }));
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(getData().subjects).toEqual([{ ...odd, color: "#30D158", kind: "course" }]);
  });

  test("deleting asks with the name and leaves its items without a subject", () => {
    const math = { ...subject("#FF9F0A", 0), name: "高等数学" };
    const item: Item = {
      id: "i1",
      title: "习题",
      note: "",
      start: now,
      duration: 25,
      kind: "focus",
      done: false,
      subjectId: math.id,
    };
    const sheet = openSheet(
      { kind: "subject", subject: math },
      documentWith({ subjects: [math], items: [item] }),
      now,
    );
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.querySelector("h2")?.textContent).toBe("删除「高等数学」？");
    expect(dialog.querySelector("p")?.textContent).toBe(
      "相关的安排和小测会保留，但不再归属这门课。",
    );
    fireEvent.click(within(dialog).getByRole("button", { name: "删除" }));
    expect(sheet.isOpen()).toBe(false);
    expect(getData().subjects).toEqual([]);
    expect(getData().items).toEqual([{ ...item, subjectId: null }]);
  });
});
