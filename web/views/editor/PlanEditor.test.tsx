import { describe, expect, test } from "vitest";
import { fireEvent, screen, within } from "@testing-library/react";
import { formatDuration, getData } from "../../planner";
import type { Idea, Item, Session, Subject } from "../../planner";
import { documentWith, openSheet } from "./test-host";
import { at } from "../../testing";

const now = at(2025, 3, 10, 10, 1);
const math: Subject = { id: "math", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 };
const focusItem: Item = {
  id: "i1",
  title: "第 4 章习题",
  note: "",
  start: at(2025, 3, 10, 14, 0),
  duration: 50,
  kind: "focus",
  done: false,
  subjectId: "math",
};

const input = (placeholder: string) => screen.getByPlaceholderText(placeholder) as HTMLInputElement;
const duration = () => screen.getByRole("spinbutton", { name: "时长" }) as HTMLInputElement;
const save = () => fireEvent.click(screen.getByRole("button", { name: "保存" }));

describe("PlanEditor", () => {
  test("a new item starts at the next half hour with 25 focus minutes and saves them", () => {
    openSheet({ kind: "plan" }, documentWith({ subjects: [math] }), now);
    expect(screen.getByRole("heading").textContent).toBe("新安排");
    expect((screen.getByDisplayValue("2025-03-10T10:30") as HTMLInputElement).type).toBe(
      "datetime-local",
    );
    expect(duration().value).toBe("25");
    expect(screen.getByText("25 分钟")).toBeTruthy();
    expect(screen.queryByRole("checkbox")).toBeNull();
    expect(screen.queryByRole("button", { name: "删除" })).toBeNull();
    expect(screen.getByText("专注会计入当天的专注时长。结束于 10:55")).toBeTruthy();

    fireEvent.change(input("要做什么"), { target: { value: " 背单词 " } });
    fireEvent.change(input("备注（可选）"), { target: { value: " 50 个 " } });
    fireEvent.change(screen.getByRole("combobox"), { target: { value: "math" } });
    save();
    const [saved] = getData().items;
    expect(saved).toMatchObject({
      title: "背单词",
      note: "50 个",
      start: at(2025, 3, 10, 10, 30),
      duration: 25,
      kind: "focus",
      done: false,
      subjectId: "math",
    });
    expect(saved.id).not.toMatch(/^lesson-/);
  });

  test("a new item at 23:50 starts at midnight and ends at 00:25", () => {
    openSheet({ kind: "plan" }, documentWith({}), at(2025, 3, 10, 23, 50));
    expect(screen.getByDisplayValue("2025-03-11T00:00")).toBeTruthy();
    expect(screen.getByText(/结束于 00:25$/)).toBeTruthy();
  });

  test("the start field ignores an empty or unreadable value", () => {
    openSheet({ kind: "plan", item: focusItem }, documentWith({ items: [focusItem] }), now);
    const start = screen.getByDisplayValue("2025-03-10T14:00");
    // The field keeps what is typed while it is edited and shows the stored value when left.
    fireEvent.change(start, { target: { value: "" } });
    expect((start as HTMLInputElement).value).toBe("");
    fireEvent.blur(start);
    expect((start as HTMLInputElement).value).toBe("2025-03-10T14:00");
    fireEvent.change(start, { target: { value: "2025-03-12T08:15" } });
    save();
    expect(getData().items[0].start).toBe(at(2025, 3, 12, 8, 15));
  });

  describe("the duration field keeps the text while typing and clamps when left", () => {
    test.each([
      ["30", ["3", "30"], "30", 30],
      ["1", ["1"], "5", 5],
      ["7", ["7"], "7", 7],
      ["empty", ["2", ""], "5", 5],
      ["600", ["600"], "480", 480],
    ])("typing %s", (_name, keystrokes, shownAfterBlur, saved) => {
      openSheet({ kind: "plan", prefill: "背单词" }, documentWith({}), now);
      for (const text of keystrokes) {
        fireEvent.change(duration(), { target: { value: text } });
        expect(duration().value).toBe(text);
      }
      fireEvent.blur(duration());
      expect(duration().value).toBe(shownAfterBlur);
      save();
      expect(getData().items[0].duration).toBe(saved);
    });

    test("saving straight from the field clamps too", () => {
      openSheet({ kind: "plan", prefill: "背单词" }, documentWith({}), now);
      fireEvent.change(duration(), { target: { value: "2" } });
      fireEvent.submit(document.querySelector("form")!);
      expect(getData().items[0].duration).toBe(5);
    });

    test("a chip sets the duration and is marked", () => {
      openSheet({ kind: "plan", prefill: "背单词" }, documentWith({}), now);
      fireEvent.click(screen.getByRole("button", { name: "90 分钟" }));
      expect(duration().value).toBe("90");
      expect(screen.getByText(formatDuration(90))).toBeTruthy();
      expect(screen.getByRole("button", { name: "90 分钟" }).className).toBe("chip-btn is-on");
      expect(screen.getByRole("button", { name: "25 分钟" }).className).toBe("chip-btn");
    });
  });

  test("a prefill is cut to 40 characters and its idea is removed only on save", () => {
    const text = "周末要不要去图书馆自习一整天？".repeat(4);
    const idea: Idea = { id: "idea1", text, createdAt: now - 3_600_000 };
    const data = documentWith({ ideas: [idea] });

    const cancelled = openSheet({ kind: "plan", prefill: text, ideaId: "idea1" }, data, now);
    expect(input("要做什么").value).toBe(text.slice(0, 40));
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(getData().ideas).toEqual([idea]);
    cancelled.unmount();

    openSheet({ kind: "plan", prefill: text, ideaId: "idea1" }, data, now);
    save();
    expect(getData().ideas).toEqual([]);
    expect(getData().items.map((i) => i.title)).toEqual([text.slice(0, 40)]);
  });

  test("the done box adds the focus session on save and removes it again", () => {
    openSheet({ kind: "plan", item: focusItem }, documentWith({ items: [focusItem] }), now);
    expect(screen.getByRole("heading").textContent).toBe("编辑安排");
    const box = screen.getByRole("checkbox", { name: "已完成" }) as HTMLInputElement;
    expect(box.checked).toBe(false);
    fireEvent.click(box);
    expect(getData().sessions).toEqual([]);
    save();
    const [session] = getData().sessions;
    expect(session).toMatchObject({
      itemId: "i1",
      title: "第 4 章习题",
      start: focusItem.start,
      end: focusItem.start + 50 * 60_000,
    });
    expect(getData().items[0].done).toBe(true);

    openSheet({ kind: "plan", item: getData().items[0] }, getData(), now);
    fireEvent.click(screen.getByRole("checkbox", { name: "已完成" }));
    save();
    expect(getData().sessions).toEqual([]);
    expect(getData().items[0].done).toBe(false);
  });

  test("a generated lesson shows the warning and no 删除; a lesson the student made has 删除", () => {
    const lesson: Item = { ...focusItem, id: "lesson-slot1-20250310", kind: "lesson" };
    const own: Item = { ...focusItem, id: "own", kind: "lesson" };
    const data = documentWith({ items: [lesson, own] });

    const generated = openSheet({ kind: "plan", item: lesson }, data, now);
    expect(screen.getByText(/^这节课来自学期课表/).className).toBe("form-hint form-hint-warn");
    expect(screen.getByText(/^上课时间过了会自动算完成。/)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "删除" })).toBeNull();
    generated.unmount();

    openSheet({ kind: "plan", item: own }, data, now);
    expect(screen.queryByText(/^这节课来自学期课表/)).toBeNull();
    expect(screen.getByRole("button", { name: "删除" })).toBeTruthy();
  });

  test("删除 asks first: cancelling keeps the edits, confirming deletes the item and its sessions", () => {
    const session: Session = {
      id: "s1",
      title: focusItem.title,
      start: focusItem.start,
      end: focusItem.start + 50 * 60_000,
      subjectId: "math",
      itemId: "i1",
    };
    const done = { ...focusItem, done: true };
    const sheet = openSheet(
      { kind: "plan", item: done },
      documentWith({ subjects: [math], items: [done], sessions: [session] }),
      now,
    );
    fireEvent.change(input("要做什么"), { target: { value: "改过的" } });
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.querySelector("h2")?.textContent).toBe("删除这项安排？");
    expect(dialog.querySelector("p")?.textContent).toBe("第 4 章习题");
    expect(getData().items).toHaveLength(1);

    fireEvent.click(within(dialog).getByRole("button", { name: "取消" }));
    expect(sheet.isOpen()).toBe(true);
    expect(input("要做什么").value).toBe("改过的");

    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    const confirmButton = within(screen.getByRole("alertdialog")).getByRole("button", {
      name: "删除",
    });
    expect(confirmButton.className).toBe("btn-primary btn-sm is-danger");
    fireEvent.click(confirmButton);
    expect(sheet.isOpen()).toBe(false);
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(getData().items).toEqual([]);
    expect(getData().sessions).toEqual([]);
  });

  test("an item another device deleted meanwhile is saved again", () => {
    openSheet({ kind: "plan", item: focusItem }, documentWith({}), now);
    save();
    expect(getData().items).toEqual([focusItem]);
  });
});
