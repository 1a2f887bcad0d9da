import { describe, expect, test } from "vitest";
import { fireEvent, screen, within } from "@testing-library/react";
import { getData } from "../../planner";
import type { Quiz, Subject } from "../../planner";
import { documentWith, openSheet } from "./test-host";
import { at } from "../../testing";

const now = at(2025, 3, 26, 16, 20);
const math: Subject = { id: "math", name: "高等数学", color: "#FF9F0A", kind: "course", order: 0 };
const name = () => screen.getByPlaceholderText("名称，比如「AI 导论小测」") as HTMLInputElement;
const saveButton = () => screen.getByRole("button", { name: "保存" }) as HTMLButtonElement;

describe("QuizEditor", () => {
  test("a new quiz is at 09:00 a week ahead, across the change to summer time", () => {
    openSheet({ kind: "quiz" }, documentWith({ subjects: [math] }), now);
    expect(screen.getByRole("heading").textContent).toBe("新小测");
    expect(document.activeElement).toBe(name());
    expect(screen.getByDisplayValue("2025-04-02")).toBeTruthy();
    expect(screen.getByText("准备度 0%")).toBeTruthy();
    fireEvent.change(name(), { target: { value: "期中" } });
    fireEvent.click(saveButton());
    expect(getData().quizzes[0]).toMatchObject({
      title: "期中",
      date: at(2025, 3, 33, 9),
      readiness: 0,
      subjectId: null,
    });
  });

  test.each([
    ["with a subject, titled after it", "math", "高等数学小测"],
    ["without one, it cannot be saved", "", null],
  ])("an empty name %s", (_name, subjectId, title) => {
    const sheet = openSheet({ kind: "quiz" }, documentWith({ subjects: [math] }), now);
    fireEvent.change(screen.getByRole("combobox"), { target: { value: subjectId } });
    fireEvent.change(name(), { target: { value: "  " } });
    fireEvent.submit(document.querySelector("form")!);
    if (title === null) {
      expect(saveButton().disabled).toBe(true);
      expect(sheet.isOpen()).toBe(true);
      expect(getData().quizzes).toEqual([]);
    } else {
      expect(sheet.isOpen()).toBe(false);
      expect(getData().quizzes[0]).toMatchObject({ title, subjectId });
    }
  });

  test("an existing quiz changes its date and readiness, and 删除 asks first", () => {
    const quiz: Quiz = {
      id: "q1",
      title: "高数小测",
      date: at(2025, 3, 28, 9),
      readiness: 0.35,
      subjectId: "math",
    };
    const sheet = openSheet(
      { kind: "quiz", quiz },
      documentWith({ subjects: [math], quizzes: [quiz] }),
      now,
    );
    expect(screen.getByRole("heading").textContent).toBe("编辑小测");
    expect(screen.getByText("准备度 35%")).toBeTruthy();
    const date = screen.getByDisplayValue("2025-03-28");
    // The field keeps what is typed while it is edited and shows the stored value when left.
    fireEvent.change(date, { target: { value: "" } });
    expect((date as HTMLInputElement).value).toBe("");
    fireEvent.blur(date);
    expect((date as HTMLInputElement).value).toBe("2025-03-28");
    fireEvent.change(date, { target: { value: "2025-03-31" } });
    fireEvent.change(screen.getByRole("slider"), { target: { value: "0.8" } });
    expect(screen.getByText("准备度 80%")).toBeTruthy();
    fireEvent.click(saveButton());
    expect(getData().quizzes).toEqual([{ ...quiz, date: at(2025, 3, 31, 9), readiness: 0.8 }]);

    openSheet({ kind: "quiz", quiz: getData().quizzes[0] }, getData(), now);
    fireEvent.click(screen.getByRole("button", { name: "删除" }));
    const dialog = screen.getByRole("alertdialog");
    expect(dialog.querySelector("h2")?.textContent).toBe("删除这场小测？");
    expect(dialog.querySelector("p")?.textContent).toBe("高数小测");
    fireEvent.click(within(dialog).getByRole("button", { name: "删除" }));
    expect(getData().quizzes).toEqual([]);
    expect(sheet.isOpen()).toBe(false);
  });
});
