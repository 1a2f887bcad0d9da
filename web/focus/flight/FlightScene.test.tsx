import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FlightScene } from "./FlightScene";
import type { FocusProps } from "../session/shared";

function props(patch: Partial<FocusProps> = {}): FocusProps {
  return {
    progress: 0,
    elapsedSec: 0,
    remainingSec: 1500,
    paused: false,
    durationMin: 25,
    title: "背单词",
    subjectName: "英语",
    color: "#FF9F0A",
    seed: "abc",
    startedAt: Date.parse("2025-03-12T09:00:00+01:00"),
    ...patch,
  };
}

const status = () => document.querySelector(".fl-status span")!.textContent;
const scene = () => document.querySelector(".scene")!;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("FlightScene", () => {
  it.each([
    [0, false, "TV854 · 滑行起飞"],
    [0.5, false, "TV854 · 巡航 · 10,668 m · 850 km/h"],
    [0.95, false, /^TV854 · 下降 · [\d,]+ m · \d+ km\/h$/],
    [0.5, true, "TV854 · 盘旋等待"],
    [1, false, "TV854 · 已降落"],
  ])("at progress %d (paused %s) reads %s", (progress, paused, text) => {
    render(<FlightScene {...props({ progress, paused })} />);
    if (typeof text === "string") expect(status()).toBe(text);
    else expect(status()).toMatch(text);
    expect(scene().classList.contains("is-paused")).toBe(paused);
  });

  it("rounds the remaining minutes up and shows the countdown", () => {
    render(<FlightScene {...props({ progress: 0.96, remainingSec: 61 })} />);
    expect(document.querySelector(".fl-num strong")!.textContent).toBe("2min");
    expect(document.querySelector(".fl-route")!.textContent).toBe("KUL → SIN 新加坡 · 01:01");
  });

  it("turns to the follow view after 900 ms unless a view was picked first", () => {
    const first = render(<FlightScene {...props()} />);
    expect(scene().classList.contains("cam-route")).toBe(true);
    act(() => void vi.advanceTimersByTime(900));
    expect(scene().classList.contains("cam-follow")).toBe(true);
    first.unmount();

    render(<FlightScene {...props()} />);
    fireEvent.click(screen.getByRole("button", { name: /全程/ }));
    act(() => void vi.advanceTimersByTime(5000));
    expect(scene().classList.contains("cam-route")).toBe(true);
    expect(screen.getByRole("button", { name: /全程/ }).className).toBe("is-on");
  });

  it("gives every map its own alphanumeric ids", () => {
    render(
      <>
        <FlightScene {...props()} />
        <FlightScene {...props()} />
      </>,
    );
    const ids = [...document.querySelectorAll("[id]")].map((e) => e.id);
    expect(new Set(ids).size).toBe(ids.length);
    for (const id of ids) expect(id).toMatch(/^[A-Za-z0-9]+$/);
  });
});
