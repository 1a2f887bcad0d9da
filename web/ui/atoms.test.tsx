import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";
import { CheckButton, EmptyState, PopupMenu, ProgressBar, Segmented } from "./atoms";
import { icons } from "./icons";

describe("icons", () => {
  const defaults = {
    plus: 16,
    play: 13,
    check: 12,
    moon: 15,
    more: 16,
    close: 14,
    pause: 14,
    arrowUp: 15,
  };

  test("the set holds the eight icons in order", () => {
    expect(Object.keys(icons)).toEqual(Object.keys(defaults));
  });

  test.each(Object.entries(defaults))(
    "%s is %d px by default and sizes on request",
    (name, size) => {
      const draw = icons[name as keyof typeof icons];
      for (const [svg, px] of [
        [render(draw()).container.querySelector("svg"), size],
        [render(draw(14)).container.querySelector("svg"), 14],
      ] as const) {
        expect(svg?.getAttribute("width")).toBe(String(px));
        expect(svg?.getAttribute("height")).toBe(String(px));
        expect(svg?.getAttribute("viewBox")).toBe("0 0 20 20");
        expect(svg?.getAttribute("aria-hidden")).toBe("true");
      }
    },
  );

  test("stroked icons draw in the text colour without fill, filled ones fill with it", () => {
    const svg = (el: ReturnType<typeof icons.plus>) => render(el).container.querySelector("svg");
    expect(svg(icons.arrowUp())?.getAttribute("stroke")).toBe("currentColor");
    expect(svg(icons.arrowUp())?.getAttribute("fill")).toBe("none");
    expect(svg(icons.arrowUp())?.getAttribute("stroke-linejoin")).toBe("round");
    expect(svg(icons.pause())?.getAttribute("fill")).toBe("currentColor");
    expect(svg(icons.pause())?.querySelectorAll("rect")).toHaveLength(2);
    expect(svg(icons.more())?.querySelectorAll("circle")).toHaveLength(3);
  });
});

describe("ProgressBar", () => {
  test.each([
    [0.5, "50%"],
    [1.7, "100%"],
    [-0.2, "0%"],
    [Number.NaN, "0%"],
  ])("value %s fills %s", (value, width) => {
    const { container } = render(<ProgressBar value={value} color="#ff0000" />);
    const bar = container.querySelector<HTMLElement>(".bar");
    const fill = bar?.firstElementChild as HTMLElement;
    expect(bar?.style.height).toBe("4px");
    expect(fill.style.width).toBe(width);
    expect(fill.style.background).toBe("rgb(255, 0, 0)");
  });

  test("takes a height", () => {
    const { container } = render(<ProgressBar value={1} color="red" height={6} />);
    expect(container.querySelector<HTMLElement>(".bar")?.style.height).toBe("6px");
  });
});

describe("CheckButton", () => {
  test("toggles without reaching the row around it", () => {
    const onToggle = vi.fn();
    const onRow = vi.fn();
    const { rerender } = render(
      <div onClick={onRow}>
        <CheckButton color="#30d158" done={false} onToggle={onToggle} label="完成" />
      </div>,
    );
    const button = screen.getByRole("button", { name: "完成" });
    expect(button.className).toBe("check");
    expect(button.getAttribute("aria-pressed")).toBe("false");
    expect(button.style.getPropertyValue("--ring")).toBe("#30d158");
    expect(button.querySelector("svg")).toBeNull();

    fireEvent.click(button);
    expect(onToggle).toHaveBeenCalledTimes(1);
    expect(onRow).not.toHaveBeenCalled();
    // The caller owns the state.
    expect(button.getAttribute("aria-pressed")).toBe("false");

    rerender(
      <div onClick={onRow}>
        <CheckButton color="#30d158" done onToggle={onToggle} label="完成" />
      </div>,
    );
    expect(button.className).toBe("check is-done");
    expect(button.getAttribute("aria-pressed")).toBe("true");
    expect(button.querySelector("svg")?.getAttribute("width")).toBe("12");
  });
});

describe("Segmented", () => {
  const options = [
    { value: "focus", label: "专注" },
    { value: "life", label: "生活" },
  ] as const;

  test("marks the chosen option and reports every click, the chosen one too", () => {
    const onChange = vi.fn();
    render(<Segmented value="life" options={options} onChange={onChange} />);
    const group = screen.getByRole("tablist");
    expect(group.className).toBe("segmented segmented-md");
    const tabs = screen.getAllByRole("tab");
    expect(tabs.map((t) => [t.textContent, t.getAttribute("aria-selected"), t.className])).toEqual([
      ["专注", "false", ""],
      ["生活", "true", "is-on"],
    ]);
    fireEvent.click(tabs[1]);
    fireEvent.click(tabs[0]);
    expect(onChange.mock.calls).toEqual([["life"], ["focus"]]);
  });

  test("a value that matches no option selects none", () => {
    render(
      <Segmented
        value="lesson"
        options={[...options, { value: "x", label: "X" }]}
        onChange={() => {}}
        size="sm"
      />,
    );
    expect(screen.getByRole("tablist").className).toBe("segmented segmented-sm");
    expect(screen.queryByRole("tab", { selected: true })).toBeNull();
  });

  test("inside a form it never submits it", () => {
    const onSubmit = vi.fn((e: { preventDefault: () => void }) => e.preventDefault());
    const onChange = vi.fn();
    render(
      <form onSubmit={onSubmit}>
        <Segmented value="focus" options={options} onChange={onChange} />
      </form>,
    );
    fireEvent.click(screen.getByRole("tab", { name: "生活" }));
    expect(onChange).toHaveBeenCalledWith("life");
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("Segmented as a named radio group", () => {
  const kinds = [
    { value: "focus", label: "专注" },
    { value: "lesson", label: "课程" },
    { value: "life", label: "生活" },
  ] as const;

  function Picker({ start }: { start: string | null }) {
    const [value, setValue] = useState(start);
    return <Segmented value={value} options={kinds} onChange={setValue} size="sm" label="类型" />;
  }

  test("one Tab stop on the chosen option, checked state instead of selection", () => {
    render(<Picker start="lesson" />);
    const group = screen.getByRole("radiogroup", { name: "类型" });
    expect(group.className).toBe("segmented segmented-sm");
    expect(
      screen
        .getAllByRole("radio")
        .map((r) => [r.textContent, r.getAttribute("aria-checked"), r.tabIndex]),
    ).toEqual([
      ["专注", "false", -1],
      ["课程", "true", 0],
      ["生活", "false", -1],
    ]);
    expect(screen.queryByRole("tab")).toBeNull();
  });

  test("with nothing chosen the first option takes the Tab stop", () => {
    render(<Picker start={null} />);
    expect(screen.getAllByRole("radio").map((r) => r.tabIndex)).toEqual([0, -1, -1]);
  });

  test.each([
    ["ArrowRight", "lesson", "life"],
    ["ArrowDown", "lesson", "life"],
    ["ArrowLeft", "lesson", "focus"],
    ["ArrowUp", "lesson", "focus"],
    ["ArrowRight", "life", "focus"],
    ["ArrowLeft", "focus", "life"],
    ["Home", "life", "focus"],
    ["End", "focus", "life"],
  ])("%s from %s moves the focus to %s and chooses it", (key, from, to) => {
    render(<Picker start={from} />);
    const start = screen
      .getAllByRole("radio")
      .find((r) => r.getAttribute("aria-checked") === "true")!;
    start.focus();
    fireEvent.keyDown(start, { key });
    const checked = screen.getByRole("radio", { checked: true });
    expect(checked.textContent).toBe(kinds.find((k) => k.value === to)!.label);
    expect(document.activeElement).toBe(checked);
    expect(checked.tabIndex).toBe(0);
  });
});

test("EmptyState shows its title and subtitle", () => {
  const { container } = render(<EmptyState title="还没有想法" subtitle="在上面写下一个" />);
  const block = container.querySelector(".empty");
  expect(block?.querySelector("strong")?.textContent).toBe("还没有想法");
  expect(block?.querySelector("span")?.textContent).toBe("在上面写下一个");
});

describe("PopupMenu", () => {
  function setup() {
    const onEdit = vi.fn();
    const onRow = vi.fn();
    const { container } = render(
      <div onClick={onRow}>
        <PopupMenu label="更多">
          <button onClick={onEdit}>编辑</button>
          <hr />
          <button className="is-danger">删除</button>
        </PopupMenu>
      </div>,
    );
    const menu = container.querySelector<HTMLDetailsElement>("details.menu")!;
    const summary = container.querySelector("summary")!;
    return { menu, summary, onEdit, onRow };
  }

  test("the summary opens it without triggering the row", () => {
    const { menu, summary, onRow } = setup();
    expect(summary.tagName).toBe("SUMMARY");
    expect(summary.querySelector("svg")?.getAttribute("width")).toBe("16");
    fireEvent.click(summary);
    expect(menu.open).toBe(true);
    expect(onRow).not.toHaveBeenCalled();
  });

  test("choosing an entry runs it and closes the menu", () => {
    const { menu, onEdit, onRow } = setup();
    menu.open = true;
    fireEvent.click(screen.getByText("编辑"));
    expect(onEdit).toHaveBeenCalledTimes(1);
    expect(menu.open).toBe(false);
    expect(onRow).not.toHaveBeenCalled();
  });

  test("a click on the separator closes it without an action", () => {
    const { menu, onEdit } = setup();
    menu.open = true;
    fireEvent.click(menu.querySelector("hr")!);
    expect(menu.open).toBe(false);
    expect(onEdit).not.toHaveBeenCalled();
  });

  test("clicks elsewhere and Escape leave it open", () => {
    const { menu } = setup();
    menu.open = true;
    fireEvent.click(document.body);
    fireEvent.keyDown(window, { key: "Escape" });
    expect(menu.open).toBe(true);
  });
});

describe("PopupMenu as a menu", () => {
  test("entries are menu items reached by the arrow keys, Home and End", () => {
    render(
      <PopupMenu label="更多">
        <button>甲</button>
        <hr />
        <button>乙</button>
        <button>丙</button>
      </PopupMenu>,
    );
    const summary = document.querySelector("summary")!;
    expect(summary.getAttribute("aria-haspopup")).toBe("menu");
    const list = screen.getByRole("menu", { hidden: true });
    expect(list.getAttribute("aria-labelledby")).toBe(summary.id);
    const items = screen.getAllByRole("menuitem", { hidden: true });
    expect(items.map((b) => [b.textContent, b.tabIndex])).toEqual([
      ["甲", -1],
      ["乙", -1],
      ["丙", -1],
    ]);
    const details = document.querySelector("details")!;
    details.open = true;
    fireEvent(details, new Event("toggle"));
    expect(document.activeElement).toBe(items[0]);
    for (const [key, index] of [
      ["ArrowDown", 1],
      ["ArrowDown", 2],
      ["ArrowDown", 0],
      ["ArrowUp", 2],
      ["Home", 0],
      ["End", 2],
    ] as const) {
      fireEvent.keyDown(document.activeElement!, { key });
      expect(document.activeElement, key).toBe(items[index]);
    }
    fireEvent.keyDown(document.activeElement!, { key: "Tab" });
    expect(details.open).toBe(false);
  });
});
