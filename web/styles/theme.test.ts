import { readFileSync } from "node:fs";
import path from "node:path";

const stylesDir = path.dirname(new URL(import.meta.url).pathname);
const read = (name: string) => readFileSync(path.join(stylesDir, name), "utf8");

function variables(block: string): Map<string, string> {
  const found = new Map<string, string>();
  for (const [, name, value] of block.matchAll(/(--[\w-]+):\s*([^;]+);/g))
    found.set(name, value.trim());
  return found;
}

// WCAG relative luminance and contrast of two "#rrggbb" colours.
function luminance(hex: string): number {
  const [r, g, b] = [1, 3, 5].map((i) => {
    const c = parseInt(hex.slice(i, i + 2), 16) / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}
function contrast(a: string, b: string): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

describe("the update chip's colours", () => {
  const theme = read("theme.css");
  const darkStart = theme.indexOf("@media (prefers-color-scheme: dark)");
  const themes = {
    light: variables(theme.slice(0, darkStart)),
    dark: variables(theme.slice(darkStart)),
  };

  test("the chip draws its text in the colour made for its background", () => {
    const chip = /\.update-chip\s*\{([^}]*)\}/.exec(read("../views/update/update.css"))?.[1] ?? "";
    expect(chip).toMatch(/background:\s*var\(--now\);/);
    expect(chip).toMatch(/(^|\s)color:\s*var\(--on-now\);/);
  });

  test.each(Object.entries(themes))("%s theme: at least 4.5:1", (_, vars) => {
    const ratio = contrast(vars.get("--on-now") ?? "", vars.get("--now") ?? "");
    expect(ratio).toBeGreaterThanOrEqual(4.5);
  });
});
