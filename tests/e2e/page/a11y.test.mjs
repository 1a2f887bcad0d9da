// axe-core (WCAG 2.1 A and AA) over the page's main states in Chromium, in the
// light and the dark theme. Every rule counts, colour contrast included.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { startHarness } from "../lib/page-harness.mjs";
import { emptyPlannerDocument, openToday } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

const require = createRequire(import.meta.url);
const axePath = require.resolve("axe-core/axe.min.js");

// A Wednesday at 10:50 in Berlin on the sample set.
const morning = Date.parse("2025-03-12T10:50:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

/** Runs axe over the page as it is; resolves to its violations, one line each. */
async function violations(page) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: axePath });
  const result = await page.evaluate(async () => {
    const wcag = await window.axe.run(document, {
      runOnly: { type: "tag", values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"] },
      resultTypes: ["violations"],
    });
    // Outside the WCAG tags, but every dialog must still be named and headings go down one level at a time.
    const names = await window.axe.run(document, {
      runOnly: { type: "rule", values: ["aria-dialog-name", "heading-order"] },
      resultTypes: ["violations"],
    });
    return [...wcag.violations, ...names.violations];
  });
  return result.map(
    (v) => `${v.id}: ${v.help} — ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`,
  );
}

async function toSettings(page) {
  await new PlannerPage(page).goToStats();
  await page.locator(".page-stats").waitFor();
}

/**
 * The page's main states, each reached from the Today page of the sample set.
 * @type {[string, (page: import("playwright-core").Page) => Promise<void>][]}
 */
const states = [
  ["today", async () => {}],
  [
    "plan editor",
    async (page) => {
      await page.keyboard.press("Control+n");
      await page.locator(".sheet").waitFor();
    },
  ],
  [
    "confirm over the editor",
    async (page) => {
      await page.locator(".upnext .row").first().click();
      await page.getByRole("button", { name: "删除", exact: true }).click();
      await page.getByRole("alertdialog").waitFor();
    },
  ],
  [
    "week calendar",
    async (page) => {
      await page.getByRole("button", { name: "本周" }).click();
      await page.locator(".page-wide").waitFor();
    },
  ],
  ["statistics and settings", toSettings],
  [
    "terms editor",
    async (page) => {
      await toSettings(page);
      await page.getByRole("button", { name: "+ 新学期" }).click();
      await page.locator(".sheet-wide").waitFor();
    },
  ],
  [
    "ideas",
    async (page) => {
      await page.getByRole("button", { name: "想法" }).click();
      await page.locator(".ideas, .page").first().waitFor();
    },
  ],
  [
    "assistant setup",
    async (page) => {
      await page.getByRole("button", { name: "打开助手" }).click();
      await page.getByRole("dialog", { name: "助手" }).waitFor();
    },
  ],
  [
    "focus picker and route",
    async (page) => {
      await page.locator(".now-card .btn-primary").click();
      await page.locator(".focus .picker").waitFor();
    },
  ],
];

describe("axe over the main states", () => {
  for (const colorScheme of ["light", "dark"]) {
    for (const [name, reach] of states) {
      test(`${name} (${colorScheme})`, async () => {
        const view = await openToday(harness, morning, { reducedMotion: "reduce", colorScheme });
        try {
          await reach(view.page);
          assert.deepEqual(await violations(view.page), []);
        } finally {
          await view.close();
        }
      });
    }
  }

  test("an empty week: its scroll box is a Tab stop of its own", async () => {
    const view = await openToday(harness, morning, {
      reducedMotion: "reduce",
      storage: { "tavrel.data.v1": emptyPlannerDocument() },
    });
    const { page } = view;
    try {
      await page.getByRole("button", { name: "本周" }).click();
      const box = page.getByRole("region", { name: "一周日程" });
      await box.waitFor();
      assert.equal(await page.locator(".wk-block").count(), 0);
      assert.deepEqual(await violations(page), []);
      await box.focus();
      await page.keyboard.press("PageDown");
      await page.waitForFunction(() => (document.querySelector(".wk-scroll")?.scrollTop ?? 0) > 38);
    } finally {
      await view.close();
    }
  });

  test("the boarding route, the dark theme and the smallest window", async () => {
    const view = await openToday(harness, morning, {
      reducedMotion: "reduce",
      colorScheme: "dark",
      viewport: { width: 960, height: 660 },
    });
    const { page } = view;
    try {
      assert.deepEqual(await violations(page), []);
      await page.locator(".now-card .btn-primary").click();
      await page.locator(".focus .picker").waitFor();
      await page.keyboard.press("Enter");
      await page.locator(".board.step-route").waitFor();
      assert.deepEqual(await violations(page), []);
    } finally {
      await view.close();
    }
  });
});
