import { useState } from "react";
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";
import { DurationRuler } from "./DurationRuler";

function Ruler({ start }: { start: number }) {
  const [value, setValue] = useState(start);
  return <DurationRuler value={value} onChange={setValue} />;
}

describe("DurationRuler from the keyboard", () => {
  test("names its value in minutes", () => {
    render(<Ruler start={25} />);
    const slider = screen.getByRole("slider", { name: "专注时长" });
    expect(slider.getAttribute("aria-valuenow")).toBe("25");
    expect(slider.getAttribute("aria-valuetext")).toBe("25 分钟");
    expect([slider.getAttribute("aria-valuemin"), slider.getAttribute("aria-valuemax")]).toEqual([
      "10",
      "240",
    ]);
  });

  test.each([
    ["ArrowRight", 60, 65, "1 小时 5 分"],
    ["ArrowUp", 60, 65, "1 小时 5 分"],
    ["ArrowLeft", 60, 55, "55 分钟"],
    ["ArrowDown", 60, 55, "55 分钟"],
    ["PageUp", 60, 90, "1 小时 30 分"],
    ["PageDown", 60, 30, "30 分钟"],
    ["PageDown", 25, 10, "10 分钟"],
    ["PageUp", 230, 240, "4 小时"],
    ["Home", 60, 10, "10 分钟"],
    ["End", 60, 240, "4 小时"],
  ])("%s from %i goes to %i", (key, from, to, text) => {
    render(<Ruler start={from} />);
    const slider = screen.getByRole("slider");
    fireEvent.keyDown(slider, { key });
    expect(slider.getAttribute("aria-valuenow")).toBe(String(to));
    expect(slider.getAttribute("aria-valuetext")).toBe(text);
  });
});
