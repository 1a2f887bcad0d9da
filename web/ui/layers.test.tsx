import { act, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { openLayerCount, outsideLayersAttribute, useLayer } from "./layers";

function Layer({
  name,
  onEscape,
  modal = false,
}: {
  name: string;
  onEscape: () => void;
  modal?: boolean;
}) {
  const ref = useRef<HTMLDivElement>(null);
  useLayer(ref, { onEscape, modal });
  return (
    <div role="dialog" aria-label={name} tabIndex={-1} ref={ref}>
      <input aria-label={`${name} field`} />
      <button type="button">{name} ok</button>
    </div>
  );
}

/** Two openers on a page; each opens its layer, the second above the first. */
function Page({ escapes, modal = false }: { escapes: string[]; modal?: boolean }) {
  const [open, setOpen] = useState<string[]>([]);
  const close = (name: string) => () => {
    escapes.push(name);
    setOpen((all) => all.filter((n) => n !== name));
  };
  return (
    <>
      <button type="button" onClick={() => setOpen((all) => [...all, "terms"])}>
        open terms
      </button>
      <button type="button" onClick={() => setOpen((all) => [...all, "plan"])}>
        open plan
      </button>
      {open.map((name) => (
        <Layer key={name} name={name} onEscape={close(name)} modal={modal} />
      ))}
    </>
  );
}

const escape = () => fireEvent.keyDown(document.activeElement ?? window, { key: "Escape" });
const focused = () =>
  document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent;

afterEach(() => vi.restoreAllMocks());

describe("useLayer", () => {
  test("Escape closes only the topmost layer; focus goes back to each opener in turn", () => {
    const escapes: string[] = [];
    render(<Page escapes={escapes} />);
    const openTerms = screen.getByRole("button", { name: "open terms" });
    openTerms.focus();
    fireEvent.click(openTerms);
    expect(focused()).toBe("terms field");

    // The plan layer opens above, from inside the terms layer.
    act(() => screen.getByRole("button", { name: "open plan" }).click());
    expect(openLayerCount()).toBe(2);
    expect(focused()).toBe("plan field");

    escape();
    expect(escapes).toEqual(["plan"]);
    expect(screen.getByRole("dialog", { name: "terms" })).toBeTruthy();
    expect(focused()).toBe("terms field");

    escape();
    expect(escapes).toEqual(["plan", "terms"]);
    expect(openLayerCount()).toBe(0);
    expect(focused()).toBe("open terms");

    escape();
    expect(escapes).toHaveLength(2);
  });

  test("Tab and Shift+Tab wrap inside the topmost layer", () => {
    render(<Page escapes={[]} />);
    fireEvent.click(screen.getByRole("button", { name: "open terms" }));
    const ok = screen.getByRole("button", { name: "terms ok" });
    ok.focus();
    fireEvent.keyDown(ok, { key: "Tab" });
    expect(focused()).toBe("terms field");
    fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey: true });
    expect(focused()).toBe("terms ok");
  });

  test("Shift+Tab in the desktop host's web view (key Unidentified, code Tab) wraps too", () => {
    render(<Page escapes={[]} />);
    fireEvent.click(screen.getByRole("button", { name: "open terms" }));
    fireEvent.keyDown(document.activeElement!, {
      key: "Unidentified",
      code: "Tab",
      shiftKey: true,
    });
    expect(focused()).toBe("terms ok");
  });

  test("a modal layer makes the page behind inert, but not the layers above it or the live region", () => {
    render(
      <>
        <Page escapes={[]} modal />
        <div role="status" {...{ [outsideLayersAttribute]: "" }} />
      </>,
    );
    const inert = () =>
      [
        screen.getByRole("button", { name: "open terms", hidden: true }),
        screen.queryByRole("dialog", { name: "terms", hidden: true }),
        screen.queryByRole("dialog", { name: "plan", hidden: true }),
        screen.getByRole("status", { hidden: true }),
      ].map((el) => (el ? el.closest("[inert]") !== null : null));
    expect(inert()).toEqual([false, null, null, false]);
    screen.getByRole("button", { name: "open terms" }).focus();
    fireEvent.click(screen.getByRole("button", { name: "open terms" }));
    expect(inert()).toEqual([true, false, null, false]);
    // A layer above: the one below becomes part of what is behind.
    act(() => screen.getByRole("button", { name: "open plan", hidden: true }).click());
    expect(inert()).toEqual([true, true, false, false]);
    escape();
    expect(inert()).toEqual([true, false, null, false]);
    expect(focused()).toBe("terms field");
    escape();
    expect(inert()).toEqual([false, null, null, false]);
    expect(focused()).toBe("open terms");
  });
});
