// What a student sees at the window's smallest and default sizes, told by element boxes:
// the boarding pass clear of the top bar and its hint, no page control under the assistant's
// button at any scroll position, week blocks whose titles stay inside them, and the small
// settings controls sized alike.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { emptyPlannerDocument, englishFocusDocument, openToday } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

const sizes = [
  { width: 960, height: 660 },
  { width: 1360, height: 880 },
];
// A Wednesday at 10:50 in Berlin on the sample set.
const morning = Date.parse("2025-03-12T10:50:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

const boxOf = (locator) =>
  locator.evaluate((el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  });
const overlaps = (a, b) =>
  a.left < b.right - 0.5 &&
  b.left < a.right - 0.5 &&
  a.top < b.bottom - 0.5 &&
  b.top < a.bottom - 0.5;
const show = (box) =>
  `${Math.round(box.left)},${Math.round(box.top)}–${Math.round(box.right)},${Math.round(box.bottom)}`;

/**
 * Every page control the assistant's button lies over, at any scroll position of the page
 * area (stepped by 16 px, both ends included).
 */
async function controlsUnderButton(page) {
  const fab = await boxOf(page.locator(".assist-fab"));
  return page.locator(".content").evaluate((content, fab) => {
    const found = new Map();
    const range = content.scrollHeight - content.clientHeight;
    const stops = [];
    for (let y = 0; y < range; y += 16) stops.push(y);
    stops.push(range);
    const area = content.getBoundingClientRect();
    for (const y of stops) {
      content.scrollTop = y;
      const controls = content.querySelectorAll(
        "button, a[href], input, select, textarea, [role=button], [tabindex='0']",
      );
      for (const el of controls) {
        const r = el.getBoundingClientRect();
        if (r.width === 0 || r.bottom <= area.top || r.top >= area.bottom) continue;
        if (r.right > fab.left && r.left < fab.right && r.bottom > fab.top && r.top < fab.bottom) {
          const name = `${el.className || el.tagName} "${el.textContent.trim().slice(0, 12)}"`;
          if (!found.has(name))
            found.set(
              name,
              `${name} at scroll ${y}: x ${Math.round(r.left)}–${Math.round(r.right)}`,
            );
        }
      }
    }
    content.scrollTop = 0;
    return [...found.values()];
  }, fab);
}

describe("at the window's smallest and default sizes", () => {
  for (const viewport of sizes) {
    const size = `${viewport.width}x${viewport.height}`;

    test(`no page control lies under the assistant's button (${size})`, async () => {
      const view = await openToday(harness, morning, { viewport, reducedMotion: "reduce" });
      const { page } = view;
      try {
        const planner = new PlannerPage(page);
        const under = { today: await controlsUnderButton(page) };
        await planner.goToStats();
        await page.locator(".tiles > .tile").first().waitFor();
        under.stats = await controlsUnderButton(page);
        await planner.goToIdeas();
        under.ideas = await controlsUnderButton(page);
        assert.deepEqual(under, { today: [], stats: [], ideas: [] });
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }
});

/** The page's parts under the overlay that could scroll, and so show a scroll bar. */
const scrollingParts = (page) =>
  page.evaluate(() =>
    [document.documentElement, document.body, document.querySelector(".content")]
      .filter((el) => el && getComputedStyle(el).overflowY !== "hidden")
      .filter((el) => el.scrollHeight > el.clientHeight + 0.5)
      .map(
        (el) =>
          `${el.localName}${el.className ? "." + el.className : ""} by ${el.scrollHeight - el.clientHeight} px`,
      ),
  );

describe("the boarding pass at the window's sizes", () => {
  for (const viewport of sizes) {
    const size = `${viewport.width}x${viewport.height}`;

    test(`the pass stays clear of the top bar and its hint, and the page stays still (${size})`, async (t) => {
      const start = Date.parse("2025-03-12T09:00:00+01:00");
      // A long page under the overlay: the page's own scroll bar must not show through.
      const view = await harness.openPage({
        viewport,
        clock: start + 30_000,
        storage: { "tavrel.data.v1": englishFocusDocument(start) },
      });
      const { page } = view;
      try {
        await page.getByRole("button", { name: /开始专注 10 分钟/ }).click();
        const overlay = page.getByRole("dialog", { name: "专注" });
        await overlay.locator(".picker").waitFor();
        await page.keyboard.press("Enter");
        await overlay.getByRole("button", { name: "飞往马六甲 · 10 分钟" }).click();
        await overlay.getByRole("button", { name: "座位 03D" }).click();
        const underSeats = await scrollingParts(page);
        await overlay
          .getByRole("dialog", { name: "这一程用来做什么" })
          .getByRole("button", { name: /复习/ })
          .click();
        await overlay.getByRole("button", { name: "确认 03D · 复习" }).click();
        await overlay.locator(".print-zone.is-print").waitFor();
        await page.clock.runFor(2_700);
        await overlay.getByRole("button", { name: "值机" }).click();
        await overlay.locator(".pass2.is-tearable").waitFor();
        await page.waitForTimeout(600);
        const top = await boxOf(overlay.locator(".focus-top"));
        const checked = {
          pass: await boxOf(overlay.locator(".pass2")),
          hint: await boxOf(overlay.locator(".tear-hint")),
        };
        const perf = await overlay.locator(".pass2-perf").boundingBox();
        await page.mouse.move(perf.x + perf.width * 0.1, perf.y + perf.height / 2);
        await page.mouse.down();
        await page.mouse.up();
        await overlay.locator(".pass2.is-torn").waitFor();
        await overlay.getByRole("button", { name: "开始登机" }).waitFor();
        // The stub's fall and the pass's rise take under a second.
        await page.waitForTimeout(1_200);
        const torn = {
          main: await boxOf(overlay.locator(".pass2-main")),
          stub: await boxOf(overlay.locator(".pass2-stub")),
          hint: await boxOf(overlay.locator(".tear-hint")),
          button: await boxOf(overlay.getByRole("button", { name: "开始登机" })),
        };
        await harness.screenshot(page, `layout-pass-torn-${size}`);
        t.diagnostic(
          `top bar ${show(top)}; checked pass ${show(checked.pass)}, hint ${show(checked.hint)}; ` +
            `torn pass ${show(torn.main)}, stub ${show(torn.stub)}, hint ${show(torn.hint)}, button ${show(torn.button)}`,
        );
        const clashes = [];
        if (overlaps(top, checked.pass))
          clashes.push(`checked pass ${show(checked.pass)} under the top bar ${show(top)}`);
        if (overlaps(checked.pass, checked.hint))
          clashes.push(`checked pass ${show(checked.pass)} over its hint ${show(checked.hint)}`);
        if (overlaps(top, torn.main))
          clashes.push(`torn pass ${show(torn.main)} under the top bar ${show(top)}`);
        for (const what of ["hint", "button"])
          if (overlaps(torn.stub, torn[what]))
            clashes.push(`stub ${show(torn.stub)} over the ${what} ${show(torn[what])}`);
        if (torn.button.bottom > viewport.height)
          clashes.push(`button ${show(torn.button)} below the window`);
        for (const part of underSeats) clashes.push(`under the seat map ${part}`);
        for (const part of await scrollingParts(page)) clashes.push(`under the torn pass ${part}`);
        assert.deepEqual(clashes, []);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }
});

// Wednesday 12 March 2025 in Berlin: three items share 14:00–15:00, one lasts 15 minutes.
const at = (clock) => Date.parse(`2025-03-12T${clock}:00+01:00`);
const plan = (id, title, start, duration) => ({
  id,
  title,
  note: "",
  start: at(start),
  duration,
  kind: "plan",
  done: false,
  subjectId: null,
});
const weekDocument = emptyPlannerDocument({
  items: [
    plan("a", "高等数学复习", "14:00", 60),
    plan("b", "线性代数作业", "14:00", 60),
    plan("c", "Reading English essays", "14:30", 60),
    plan("d", "背单词 Unit 3 和听力练习", "09:00", 15),
    plan("e", "给导师写邮件确认论文选题", "10:00", 30),
  ],
});

/** Each block's title: its lines of text as laid out, and its box against the block's. */
const blockTitles = (page) =>
  page.locator(".wk-block").evaluateAll((blocks) =>
    blocks.map((block) => {
      const title = block.querySelector(".wk-block-title");
      const node = title.firstChild;
      const lines = [];
      let lastTop = null;
      for (let i = 0; i < node.length; i++) {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        const rect = range.getClientRects()[0];
        if (!rect) continue;
        if (lastTop === null || Math.abs(rect.top - lastTop) > 2) lines.push("");
        lastTop = rect.top;
        lines[lines.length - 1] += node.data[i];
      }
      const b = block.getBoundingClientRect();
      const t = title.getBoundingClientRect();
      const style = getComputedStyle(title);
      // What of the title shows: the lines that fit in the title's own box, clipped at the block.
      const lineHeight = parseFloat(style.lineHeight);
      const shownLines = Math.round(Math.min(t.height, title.scrollHeight) / lineHeight);
      return {
        text: node.data,
        lines: lines.slice(0, shownLines),
        clipped: title.scrollWidth > title.clientWidth + 0.5 || lines.length > shownLines,
        ellipsis: style.textOverflow === "ellipsis" || style.webkitLineClamp !== "none",
        inside: t.top >= b.top - 0.5 && t.bottom <= b.bottom + 0.5 && t.right <= b.right + 0.5,
        box: `title ${Math.round(t.height)} px high in a ${Math.round(b.width)} × ${Math.round(b.height)} block`,
      };
    }),
  );

describe("week blocks at the window's sizes", () => {
  for (const viewport of sizes) {
    const size = `${viewport.width}x${viewport.height}`;

    test(`block titles keep whole words or end in an ellipsis, inside their block (${size})`, async (t) => {
      const view = await openToday(harness, at("08:30"), {
        viewport,
        reducedMotion: "reduce",
        storage: { "tavrel.data.v1": JSON.stringify(weekDocument) },
      });
      const { page } = view;
      try {
        await new PlannerPage(page).goToWeek();
        await page.locator(".wk-scroll").evaluate((el) => el.scrollTo(0, 2 * 46 - 8));
        const titles = await blockTitles(page);
        await harness.screenshot(page, `layout-week-blocks-${size}`);
        const faults = [];
        for (const title of titles) {
          t.diagnostic(`${title.text}: ${JSON.stringify(title.lines)}, ${title.box}`);
          // A line of one character in a title of more: a word broken letter by letter.
          if (title.lines.length > 1 && title.lines.some((line) => [...line.trim()].length === 1))
            faults.push(`${title.text} broken as ${JSON.stringify(title.lines)}`);
          // A Latin word split over two lines.
          title.lines.slice(1).forEach((line, i) => {
            if (/[A-Za-z]$/.test(title.lines[i]) && /^[A-Za-z]/.test(line))
              faults.push(`${title.text} broken as ${JSON.stringify(title.lines)}`);
          });
          if (title.clipped && !title.ellipsis) faults.push(`${title.text} cut with no ellipsis`);
          if (!title.inside) faults.push(`${title.text} spills out: ${title.box}`);
        }
        assert.deepEqual(faults, []);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }
});

/** The heights of the one-line fields that match `selector`, by kind. */
const fieldHeights = (page, selector) =>
  page
    .locator(selector)
    .evaluateAll((fields) =>
      fields.map(
        (el) =>
          `${el.localName}${el.type ? `[${el.type}]` : ""} ${Math.round(el.getBoundingClientRect().height * 10) / 10}`,
      ),
    );
const heightsOf = (list) => new Set(list.map((entry) => entry.split(" ")[1]));

describe("the settings' small things at the window's sizes", () => {
  for (const viewport of sizes) {
    const size = `${viewport.width}x${viewport.height}`;

    test(`the copy button, the empty term tile and the fields keep their sizes (${size})`, async (t) => {
      const view = await openToday(harness, morning, {
        viewport,
        reducedMotion: "reduce",
        storage: { "tavrel.data.v1": JSON.stringify(emptyPlannerDocument()) },
      });
      const { page } = view;
      try {
        await page.context().grantPermissions(["clipboard-read", "clipboard-write"]);
        await new PlannerPage(page).goToStats();
        const faults = [];

        // 复制链接 → 已复制 moves nothing.
        const link = page.locator(".sync-link");
        const widths = async () => ({
          button:
            (await boxOf(link.locator(".btn-text"))).right -
            (await boxOf(link.locator(".btn-text"))).left,
          code:
            (await boxOf(link.locator("code"))).right - (await boxOf(link.locator("code"))).left,
        });
        const before = await widths();
        await link.getByRole("button", { name: "复制链接" }).click();
        await link.getByRole("button", { name: "已复制" }).waitFor();
        const copied = await widths();
        t.diagnostic(
          `copy button ${before.button.toFixed(1)} → ${copied.button.toFixed(1)}, link ${before.code.toFixed(1)} → ${copied.code.toFixed(1)}`,
        );
        if (Math.abs(copied.code - before.code) > 0.5)
          faults.push(`the link moves by ${(copied.code - before.code).toFixed(1)} px`);

        // With no term the terms tile ends where its text ends.
        const tile = await page.locator(".tiles > .tile-wide").evaluate((el) => {
          const last = el.lastElementChild.getBoundingClientRect();
          const box = el.getBoundingClientRect();
          return {
            height: box.height,
            spare: box.bottom - last.bottom - parseFloat(getComputedStyle(el).paddingBottom),
          };
        });
        t.diagnostic(
          `term tile ${tile.height.toFixed(1)} px high, ${tile.spare.toFixed(1)} px below its content and padding`,
        );
        if (tile.spare > 0.5)
          faults.push(`the term tile holds ${tile.spare.toFixed(1)} px of nothing`);

        // Drop-downs as high as the fields beside them: a timetable row and the new-plan sheet.
        await page.getByRole("button", { name: "+ 新学期" }).click();
        await page.getByRole("button", { name: "+ 加一节课" }).click();
        const row = await fieldHeights(page, ".slot-row > .input");
        await page.keyboard.press("Escape");
        await page.locator(".slot-row").waitFor({ state: "detached" });
        await page.getByRole("button", { name: "新建", exact: true }).click();
        const sheet = await fieldHeights(page, "[role=dialog] .input:not(.input-lg):not(textarea)");
        t.diagnostic(`timetable row ${row.join(", ")}; new plan ${sheet.join(", ")}`);
        if (heightsOf(row).size !== 1) faults.push(`timetable row fields ${row.join(", ")}`);
        if (heightsOf(sheet).size !== 1) faults.push(`new-plan fields ${sheet.join(", ")}`);
        assert.deepEqual(faults, []);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }
});
