// What a student sees at the window's default and minimum sizes: the week calendar fits,
// nothing scrolls to a stop under the assistant's button, the settings tiles keep their order,
// the sleep fields stay whole at their narrowest, and a time field is not rewritten mid-typing.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { openToday, storedDocument } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

// A Wednesday at 10:50 in Berlin on the sample set.
const morning = Date.parse("2025-03-12T10:50:00+01:00");
const sizes = [
  { width: 1360, height: 880 },
  { width: 960, height: 660 },
];
const schemes = ["light", "dark"];

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

const rectOf = (locator) =>
  locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right };
  });

/** Scrolls the content area to its end; resolves to its scroll range. */
const scrollToEnd = (page) =>
  page.locator(".content").evaluate((el) => {
    el.scrollTo(0, el.scrollHeight);
    return el.scrollHeight - el.clientHeight;
  });

async function openWeek(options) {
  const view = await openToday(harness, morning, { reducedMotion: "reduce", ...options });
  await new PlannerPage(view.page).goToWeek();
  return view;
}

describe("at the window's sizes", () => {
  for (const viewport of sizes) {
    for (const colorScheme of schemes) {
      const size = `${viewport.width}x${viewport.height}`;

      test(`the week calendar fits the window (${size}, ${colorScheme})`, async () => {
        const view = await openWeek({ viewport, colorScheme });
        const { page } = view;
        try {
          assert.equal(await scrollToEnd(page), 0, "the page itself does not scroll");
          const card = await rectOf(page.locator(".wk"));
          const fab = await rectOf(page.locator(".assist-fab"));
          assert.ok(card.bottom <= viewport.height, `card bottom ${card.bottom}`);
          assert.ok(card.bottom <= fab.top + 0.5, `card bottom ${card.bottom}, button ${fab.top}`);
          const box = await page.locator(".wk-scroll").evaluate((el) => el.clientHeight);
          assert.ok(box >= 184 && box <= 640, `scroll box ${box}`);
          await view.screenshot(`fit-week-${size}-${colorScheme}`);
          assert.deepEqual(view.errors, []);
        } finally {
          await view.close();
        }
      });

      test(`the Today page ends clear of the assistant button (${size}, ${colorScheme})`, async () => {
        const view = await openToday(harness, morning, {
          viewport,
          colorScheme,
          reducedMotion: "reduce",
        });
        const { page } = view;
        try {
          const fab = await rectOf(page.locator(".assist-fab"));
          // Every up-next figure can be scrolled out from under the button.
          const metas = page.locator(".upnext .row-meta");
          for (let i = 0; i < (await metas.count()); i++) {
            await page.locator(".content").evaluate((el) => el.scrollTo(0, el.scrollHeight));
            const meta = await rectOf(metas.nth(i));
            const under = meta.bottom > fab.top && meta.right > fab.left;
            assert.ok(!under, `up-next figure ${i} at ${JSON.stringify(meta)}`);
          }
          await scrollToEnd(page);
          const last = await page
            .locator(".today")
            .evaluate((el) =>
              Math.max(...[...el.children].map((c) => c.getBoundingClientRect().bottom)),
            );
          assert.ok(last <= fab.top + 0.5, `content ends at ${last}, button at ${fab.top}`);
          await view.screenshot(`fit-today-${size}-${colorScheme}`);
          assert.deepEqual(view.errors, []);
        } finally {
          await view.close();
        }
      });

      test(`the settings tiles keep their order (${size}, ${colorScheme})`, async () => {
        const view = await openWeek({ viewport, colorScheme });
        const { page } = view;
        try {
          await page.getByRole("tab", { name: "统计与设置" }).click();
          const tiles = page.locator(".tiles > .tile");
          await tiles.first().waitFor();
          const placed = await tiles.evaluateAll((els) =>
            els.map((el) => {
              const r = el.getBoundingClientRect();
              const name = el.querySelector(".label, .sync-head > :first-child")?.textContent;
              return { name, top: Math.round(r.top), left: Math.round(r.left) };
            }),
          );
          const names = placed.map((t) => t.name);
          assert.deepEqual(names, ["每天专注目标", "作息", "学期与课表", "同步", "数据"]);
          // Read row by row, left to right, the tiles stand in the same order.
          const reading = [...placed].sort((a, b) => a.top - b.top || a.left - b.left);
          assert.deepEqual(
            reading.map((t) => t.name),
            names,
          );
          await page.locator(".tiles").scrollIntoViewIfNeeded();
          await view.screenshot(`fit-tiles-${size}-${colorScheme}`);
          assert.deepEqual(view.errors, []);
        } finally {
          await view.close();
        }
      });
    }
  }

  for (const colorScheme of schemes) {
    test(`the sleep fields stay on one line and whole in a 320-pixel tile (${colorScheme})`, async () => {
      // The time fields show 24-hour times whatever the locale.
      const view = await openWeek({
        viewport: { width: 376, height: 800 },
        colorScheme,
        locale: "en-US",
      });
      const { page } = view;
      try {
        await page.getByRole("tab", { name: "统计与设置" }).click();
        const tile = page.locator(".tile", { has: page.locator(".sleep-inputs") });
        await tile.scrollIntoViewIfNeeded();
        assert.equal(Math.round((await rectOf(tile)).right - (await rectOf(tile)).left), 320);
        const fields = await tile.locator(".sleep-inputs label").evaluateAll((labels) =>
          labels.map((label) => {
            const span = label.querySelector("span");
            const input = label.querySelector("input");
            const lineHeight = parseFloat(getComputedStyle(span).fontSize) * 1.6;
            return {
              text: span.textContent,
              oneLine: span.getBoundingClientRect().height < lineHeight,
              // The time it shows is not cut: the text fits the field's own width.
              whole: input.scrollWidth <= input.clientWidth,
              inside: input.getBoundingClientRect().right <= label.getBoundingClientRect().right,
            };
          }),
        );
        assert.deepEqual(fields, [
          { text: "睡觉", oneLine: true, whole: true, inside: true },
          { text: "起床", oneLine: true, whole: true, inside: true },
        ]);
        await view.screenshot(`fit-sleep-320-${colorScheme}`);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });

    test(`typing a bedtime over its hour stores only whole times (${colorScheme})`, async () => {
      const view = await openWeek({ viewport: { width: 960, height: 660 }, colorScheme });
      const { page } = view;
      try {
        await page.getByRole("tab", { name: "统计与设置" }).click();
        const field = page.getByLabel("睡觉");
        await field.scrollIntoViewIfNeeded();
        const stored = async () => (await storedDocument(page)).settings.bedtime;
        const seen = [];
        await page.exposeFunction("noteBedtime", (v) => seen.push(v));
        await page.evaluate(() => {
          const setItem = Storage.prototype.setItem;
          Storage.prototype.setItem = function (name, value) {
            if (name === "tavrel.data.v1") window.noteBedtime(JSON.parse(value).settings.bedtime);
            return setItem.call(this, name, value);
          };
        });
        // Focusing the field selects its time; Backspace empties it.
        await field.click({ position: { x: 6, y: 8 } });
        await page.keyboard.press("Backspace");
        assert.equal(await field.inputValue(), "");
        assert.equal(await stored(), 1410);
        await view.screenshot(`fit-bedtime-typing-${colorScheme}`);
        // Typed straight through, the time is stored once it is whole, never on the way.
        await page.keyboard.type("2130");
        assert.equal(await field.inputValue(), "2130");
        assert.equal(await stored(), 1290);
        assert.deepEqual(seen, [1290]);

        // Emptied and left: the stored time comes back, nothing else is stored.
        await page.keyboard.press("Control+a");
        await page.keyboard.press("Backspace");
        await page.locator(".stats-title").click();
        assert.equal(await field.inputValue(), "21:30");
        assert.deepEqual(seen, [1290]);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }
});
