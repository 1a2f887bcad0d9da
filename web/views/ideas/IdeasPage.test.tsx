import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { useMemo, useState } from "react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { emptyData, getData, replaceData, type Idea } from "../../planner";
import { UIContext } from "../../ui/ui-context";
import type { EditorRequest } from "../../ui/ui-context";
import { EditorSheet } from "../editor";
import { IdeasPage } from "./IdeasPage";

const morning = Date.parse("2025-03-12T09:00:00+01:00");

/** The page inside a stand-in app shell that opens the real editor sheet. */
function Shell({ now }: { now: number }) {
  const [request, setRequest] = useState<EditorRequest | null>(null);
  const ui = useMemo(
    () => ({ now, openEditor: setRequest, startFocus: () => {}, confirm: () => {} }),
    [now],
  );
  return (
    <UIContext.Provider value={ui}>
      <IdeasPage />
      {request && <EditorSheet request={request} onClose={() => setRequest(null)} />}
    </UIContext.Provider>
  );
}

function show(ideas: Idea[] = [], now = morning) {
  act(() => replaceData({ ...emptyData(), ideas }));
  const view = render(<Shell now={now} />);
  return { ...view, at: (t: number) => view.rerender(<Shell now={t} />) };
}

const field = () => screen.getByPlaceholderText("冒出什么念头了？回车记下") as HTMLTextAreaElement;
const send = () => screen.getByRole("button", { name: "记下来" }) as HTMLButtonElement;
const cards = () => [...document.querySelectorAll<HTMLElement>(".ideas > .card.idea")];
const texts = () => cards().map((card) => card.querySelector(".idea-main > p")?.textContent);
const idea = (id: string, text: string, createdAt = morning - 3_600_000): Idea => ({
  id,
  text,
  createdAt,
});

function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
}

function pressEnter(init: KeyboardEventInit = {}) {
  return fireEvent.keyDown(field(), { key: "Enter", code: "Enter", ...init });
}

function menuEntry(card: HTMLElement, name: string) {
  return within(card).getByRole("menuitem", { name, hidden: true });
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(morning);
});
afterEach(() => {
  vi.useRealTimers();
  Reflect.deleteProperty(navigator, "clipboard");
});

describe("IdeasPage", () => {
  test("head, a focused capture field and the empty state", () => {
    const { container } = show();
    expect(container.querySelector(".page.page-narrow")).not.toBeNull();
    expect(container.querySelector(".page-head .eyebrow")?.textContent).toBe("先放这里，稍后再想");
    expect(container.querySelector(".page-head .page-title")?.textContent).toBe("想法");
    expect(document.activeElement).toBe(field());
    expect(field().rows).toBe(1);
    expect(send().disabled).toBe(true);
    expect(container.querySelector(".send svg")?.getAttribute("width")).toBe("15");
    const empty = container.querySelector(".card .empty");
    expect(empty?.querySelector("strong")?.textContent).toBe("脑子里很清净");
    expect(empty?.querySelector("span")?.textContent).toBe(
      "专注时冒出的念头，先记在这里，不用马上处理。",
    );
  });

  test("Enter stores the trimmed text, newest first, and empties the field", () => {
    show([idea("old", "早先的想法")]);
    type("  查一下傅里叶变换  ");
    expect(send().disabled).toBe(false);
    expect(pressEnter()).toBe(false);
    expect(field().value).toBe("");
    expect(texts()).toEqual(["查一下傅里叶变换", "早先的想法"]);
    expect(getData().ideas[0]).toMatchObject({ text: "查一下傅里叶变换", createdAt: morning });
    expect(cards()[0].querySelector(".idea-main > span")?.textContent).toBe("刚刚");
  });

  test("lists ideas newest first, ties by id, whatever order the document holds", () => {
    show([
      idea("b", "旧", morning - 9_000),
      idea("d", "同时二", morning),
      idea("c", "同时一", morning),
    ]);
    expect(texts()).toEqual(["同时一", "同时二", "旧"]);
  });

  test("the send button stores too", () => {
    show();
    type("买草稿纸");
    fireEvent.click(send());
    expect(texts()).toEqual(["买草稿纸"]);
    expect(field().value).toBe("");
  });

  test.each(["", "   ", "\n\n", " \n \t "])("blank text %j cannot be stored", (blank) => {
    show();
    type(blank);
    expect(send().disabled).toBe(true);
    // Enter is still taken: no line break goes in.
    expect(pressEnter()).toBe(false);
    expect(field().value).toBe(blank);
    expect(getData().ideas).toEqual([]);
  });

  test("Shift+Enter and an input method's Enter are left to the field", () => {
    show();
    type("第一行");
    expect(pressEnter({ shiftKey: true })).toBe(true);
    expect(pressEnter({ isComposing: true })).toBe(true);
    expect(pressEnter({ keyCode: 229 })).toBe(true);
    expect(getData().ideas).toEqual([]);
    type("第一行\n第二行");
    pressEnter();
    expect(getData().ideas[0].text).toBe("第一行\n第二行");
  });

  test("ages follow the clock", () => {
    const { at } = show([idea("a", "想法", morning)]);
    const age = () => cards()[0].querySelector(".idea-main > span")?.textContent;
    expect(age()).toBe("刚刚");
    at(morning + 60_000);
    expect(age()).toBe("1分钟前");
    at(morning + 3 * 3_600_000);
    expect(age()).toBe("3小时前");
  });

  test("the menu holds its entries in order; delete removes at once", () => {
    show([idea("a", "第一个"), idea("b", "第二个")]);
    const [first] = cards();
    expect(first.querySelector("summary")?.getAttribute("aria-label")).toBe("想法操作");
    const pop = first.querySelector(".menu-pop")!;
    expect([...pop.children].map((el) => el.tagName + ":" + (el.textContent ?? ""))).toEqual([
      "BUTTON:排进今天…",
      "BUTTON:拷贝",
      "HR:",
      "BUTTON:删除",
    ]);
    expect(menuEntry(first, "删除").className).toBe("is-danger");
    fireEvent.click(menuEntry(first, "删除"));
    expect(texts()).toEqual(["第二个"]);
    fireEvent.click(menuEntry(cards()[0], "删除"));
    expect(screen.getByText("脑子里很清净")).toBeTruthy();
  });

  test("copy writes the text to the clipboard and shows nothing", async () => {
    const writeText = vi.fn(() => Promise.resolve());
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    const { container } = show([idea("a", "两行\n的想法")]);
    const before = container.innerHTML;
    fireEvent.click(menuEntry(cards()[0], "拷贝"));
    expect(writeText.mock.calls).toEqual([["两行\n的想法"]]);
    expect(container.innerHTML.replace(' open=""', "")).toBe(before);
  });

  test.each([
    ["refuses", { writeText: () => Promise.reject(new Error("denied")) }],
    ["is missing", undefined],
  ])("copy when the clipboard %s does nothing", async (_name, clipboard) => {
    Object.defineProperty(navigator, "clipboard", { value: clipboard, configurable: true });
    show([idea("a", "想法")]);
    fireEvent.click(menuEntry(cards()[0], "拷贝"));
    await act(async () => {});
    expect(texts()).toEqual(["想法"]);
  });

  test("scheduling opens the plan editor with the first 40 characters; saving removes the idea", () => {
    const long =
      "把第三章的例题全部重新做一遍，然后整理错题本，顺便看看下周的实验报告要求和课件，再列一份复习提纲";
    expect(long.length).toBeGreaterThan(40);
    show([idea("a", long), idea("b", "留着")]);

    fireEvent.click(menuEntry(cards()[0], "排进今天…"));
    const title = screen.getByPlaceholderText("要做什么") as HTMLInputElement;
    expect(title.value).toBe(long.slice(0, 40));
    fireEvent.click(screen.getByRole("button", { name: "取消" }));
    expect(texts()).toEqual([long, "留着"]);

    fireEvent.click(menuEntry(cards()[0], "排进今天…"));
    fireEvent.click(screen.getByRole("button", { name: "保存" }));
    expect(texts()).toEqual(["留着"]);
    expect(getData().items.map((item) => item.title)).toEqual([long.slice(0, 40)]);
  });
});
