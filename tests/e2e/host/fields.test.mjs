// The date and time fields in the real window, typed into with real key events (WebDriver key
// actions): what the student types is what the store file holds, and the record shows where it
// belongs on 今天 or 本周. The web view is started under an English system locale; its date
// fields still read year/month/day.
import assert from "node:assert/strict";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { emptyPlannerDocument } from "../lib/planner.mjs";
import { freshDataDir, startHost } from "../lib/host-harness.mjs";
import { HostPlanner } from "../lib/page-models.mjs";
import { sleep, until } from "../lib/wait.mjs";

const dataKey = "tavrel.data.v1";
const key = {
  tab: "\uE004",
  enter: "\uE007",
  escape: "\uE00C",
  backspace: "\uE003",
  right: "\uE014",
};

/** A data folder whose store already holds `doc`. */
function seededDataDir(doc) {
  const dataDir = freshDataDir();
  mkdirSync(path.join(dataDir, "store"), { recursive: true });
  writeFileSync(path.join(dataDir, "store", dataKey), JSON.stringify(doc));
  writeFileSync(path.join(dataDir, "store", ".moved"), "");
  return dataDir;
}

async function openHost(doc) {
  const host = await startHost({ dataDir: seededDataDir(doc), env: { LANG: "C.UTF-8" } });
  await host.waitForPage();
  return host;
}

const stored = (host) => JSON.parse(host.storedKey(dataKey) ?? "null");

/** Waits until the store file satisfies `check` (given the stored document). */
const storedWhen = (host, check, what) =>
  until(
    () => {
      const doc = stored(host);
      return doc && check(doc) ? doc : null;
    },
    { timeoutMs: 10_000, what },
  );

/** Presses the keys one after another, each down and up, as real key events. */
async function press(host, text) {
  const actions = [];
  for (const ch of text) actions.push({ type: "keyDown", value: ch }, { type: "keyUp", value: ch });
  await host.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  await host.send("DELETE", "/actions");
}

/**
 * Clicks with the mouse into the element `selector` matches, `dx` pixels from its left edge
 * (the year part of a date field sits at its start), once it is there and scrolled into view.
 */
async function clickInto(host, selector, dx = 20) {
  const rect = await host.waitFor(
    (sel) => {
      const el = document.querySelector(sel);
      if (!el) return null;
      el.scrollIntoView({ block: "center" });
      return el.getBoundingClientRect().toJSON();
    },
    { args: [selector], what: selector },
  );
  await sleep(100);
  await host.send("POST", "/actions", {
    actions: [
      {
        type: "pointer",
        id: "mouse",
        parameters: { pointerType: "mouse" },
        actions: [
          {
            type: "pointerMove",
            origin: "viewport",
            x: Math.round(rect.x + dx),
            y: Math.round(rect.y + rect.height / 2),
          },
          { type: "pointerDown", button: 0 },
          { type: "pointerUp", button: 0 },
        ],
      },
    ],
  });
  await host.send("DELETE", "/actions");
}

const fieldValue = (host, selector) =>
  host.execute((sel) => document.querySelector(sel)?.value ?? null, selector);
const textOf = (host, selector) =>
  host.execute(
    (sel) => document.querySelector(sel)?.textContent.replace(/\s+/g, " ").trim() ?? null,
    selector,
  );

/** Opens the new-record sheet on the given kind ("安排", "小测"). */
async function openNew(host, kind) {
  await host.waitFor(
    () => {
      document
        .querySelector('button[aria-label="新建"]')
        ?.dispatchEvent(new MouseEvent("click", { bubbles: true }));
      return document.querySelector(".sheet") !== null;
    },
    { what: "the editor sheet" },
  );
  await new HostPlanner(host).click(".sheet [role=radio]", kind);
}

const pad2 = (n) => String(n).padStart(2, "0");

/** A focus item of today at the given clock time. */
function todayItem(id, title, hours, minutes) {
  const d = new Date();
  return {
    id,
    title,
    note: "",
    start: new Date(d.getFullYear(), d.getMonth(), d.getDate(), hours, minutes).getTime(),
    duration: 10,
    kind: "focus",
    done: false,
    subjectId: null,
  };
}

// The next item sits on the now card; the ones under test follow it under 接下来.
const firstItem = todayItem("item-0", "先做的事", 23, 0);

/** The clock time the 接下来 row of the item titled `title` shows, once it is there. */
const rowTime = (host, title) =>
  host.waitFor(
    (t) =>
      [...document.querySelectorAll(".upnext .row")]
        .find((r) => r.querySelector(".row-title")?.textContent === t)
        ?.querySelector(".row-time")?.textContent ?? null,
    { args: [title], what: `${title} on 今天` },
  );

test("the sleep tile: 2300 and 0700 typed straight through, a half-typed field and Escape, a field cleared and left", async () => {
  // Ten hours of sleep to begin with, so that the eight typed below show.
  const host = await openHost(
    emptyPlannerDocument({ settings: { goal: 240, bedtime: 0, wake: 600 } }),
  );
  try {
    const planner = new HostPlanner(host);
    await planner.goToStats();
    await host.waitForAnimations();
    const [bedtime, wake] = [
      ".sleep-inputs label:nth-child(1) input",
      ".sleep-inputs label:nth-child(2) input",
    ];

    await clickInto(host, bedtime);
    await press(host, "2300");
    await clickInto(host, wake);
    await press(host, "0700" + key.tab);
    let doc = await storedWhen(host, (d) => d.settings.wake === 420, "the wake time");
    assert.deepEqual(doc.settings, { goal: 240, bedtime: 1380, wake: 420 });
    assert.deepEqual(
      [await fieldValue(host, bedtime), await fieldValue(host, wake)],
      ["23:00", "07:00"],
    );
    assert.equal(await textOf(host, ".sleepbar-hours"), "睡 8 小时");

    // Half typed, then Escape: the field shows the stored time again and nothing is stored.
    await clickInto(host, bedtime);
    await press(host, "21");
    assert.equal(await fieldValue(host, bedtime), "21");
    await press(host, key.escape);
    assert.equal(await fieldValue(host, bedtime), "23:00");
    // Cleared and left.
    await clickInto(host, wake);
    await press(host, key.backspace);
    assert.equal(await fieldValue(host, wake), "");
    await press(host, key.tab);
    assert.equal(await fieldValue(host, wake), "07:00");
    await sleep(300);
    assert.deepEqual(stored(host).settings, { goal: 240, bedtime: 1380, wake: 420 });

    // 今天 goes to bed at 23:00 after eight hours.
    await planner.click(".tabs button", "今天");
    await host.waitFor(() => document.querySelector(".row-sleep"), { what: "the bedtime row" });
    assert.equal(await textOf(host, ".row-sleep .row-time"), "23:00");
    assert.equal(await textOf(host, ".row-sleep .row-meta"), "8 小时");
  } finally {
    await host.close();
  }
});

test("the plan editor's 开始: a whole date-time typed part by part, a year typed over the current one", async () => {
  const host = await openHost(emptyPlannerDocument({ items: [firstItem] }));
  try {
    await openNew(host, "安排");
    await press(host, "背单词");
    const start = '.sheet input[type="datetime-local"]';
    await clickInto(host, start);
    // Today at 23:45: the year typed over the one shown, then each part after →.
    const today = new Date();
    const parts = [
      String(today.getFullYear()),
      pad2(today.getMonth() + 1),
      pad2(today.getDate()),
      "23",
      "45",
    ];
    await press(host, parts.join(key.right));
    const expected = `${parts[0]}-${parts[1]}-${parts[2]}T23:45`;
    assert.equal(await fieldValue(host, start), expected);
    await press(host, key.enter);
    const doc = await storedWhen(host, (d) => d.items.length === 2, "the new item");
    const at = new Date(today.getFullYear(), today.getMonth(), today.getDate(), 23, 45).getTime();
    assert.equal(doc.items[1].title, "背单词");
    assert.equal(doc.items[1].start, at);
    // The Today page lists it at 23:45.
    assert.equal(await rowTime(host, "背单词"), "23:45");
  } finally {
    await host.close();
  }
});

test("the plan editor's 开始: a half-typed year and Escape, a field cleared and left", async () => {
  const today = new Date();
  const item = todayItem("item-1", "做两道错题", 23, 15);
  const start = item.start;
  const host = await openHost(emptyPlannerDocument({ items: [firstItem, item] }));
  try {
    const planner = new HostPlanner(host);
    const field = '.sheet input[type="datetime-local"]';
    const shown = `${today.getFullYear()}-${pad2(today.getMonth() + 1)}-${pad2(today.getDate())}T23:15`;

    // Half typed, then Escape: the sheet closes and nothing changes.
    await planner.click(".upnext .row-title", "做两道错题");
    await clickInto(host, field);
    await press(host, "20");
    assert.equal(await fieldValue(host, field), `0020${shown.slice(4)}`);
    await press(host, key.escape);
    await host.waitFor(() => document.querySelector(".sheet") === null, {
      what: "the sheet to close",
    });

    // Cleared and left: the field shows the stored start again, and 保存 keeps it.
    await planner.click(".upnext .row-title", "做两道错题");
    await clickInto(host, field);
    await press(host, key.backspace);
    assert.equal(await fieldValue(host, field), "");
    await clickInto(host, ".sheet input.input-lg", 40);
    assert.equal(await fieldValue(host, field), shown);
    await press(host, "\uE010 2" + key.enter); // End, then more of the title, then Enter
    const doc = await storedWhen(
      host,
      (d) => d.items[1]?.title === "做两道错题 2",
      "the saved item",
    );
    assert.equal(doc.items[1].start, start);
    assert.equal(await rowTime(host, "做两道错题 2"), "23:15");
  } finally {
    await host.close();
  }
});

test("the quiz editor's 日期: a year typed over the current one", async () => {
  const host = await openHost(emptyPlannerDocument());
  try {
    await openNew(host, "小测");
    await host.waitFor(
      () => document.activeElement?.getAttribute("placeholder")?.startsWith("名称"),
      {
        what: "the name field",
      },
    );
    await press(host, "期中小测");
    const field = '.sheet input[type="date"]';
    const before = await fieldValue(host, field);
    const [year, month, day] = before.split("-").map(Number);
    await clickInto(host, field);
    await press(host, String(year + 1));
    assert.equal(await fieldValue(host, field), `${year + 1}${before.slice(4)}`);
    await press(host, key.enter);
    const doc = await storedWhen(host, (d) => d.quizzes.length === 1, "the new quiz");
    assert.equal(doc.quizzes[0].date, new Date(year + 1, month - 1, day, 9, 0).getTime());

    // 今天 counts down to it.
    const tile = await host.waitFor(
      () => document.querySelector(".today")?.textContent.includes("期中小测") ?? false,
      { what: "the quiz on 今天" },
    );
    assert.ok(tile);
  } finally {
    await host.close();
  }
});

test("the terms editor's 上课日期 and a lesson's 开始 typed in", async () => {
  const host = await openHost(emptyPlannerDocument());
  try {
    const planner = new HostPlanner(host);
    await planner.goToStats();
    await planner.click(".terms .btn-text", "+ 新学期");
    await host.waitFor(() => document.activeElement?.classList.contains("input-lg"), {
      what: "the term's name field",
    });
    await press(host, "春季学期");
    const startDate = '.sheet input[aria-label="开始日期"]';
    const before = await fieldValue(host, startDate);
    await clickInto(host, startDate);
    // The year typed over the one shown: no longer 0002 on the way.
    await press(host, before.slice(0, 4));
    assert.equal(await fieldValue(host, startDate), before);

    // One part of the end date erased, then the field left: the term keeps its end date.
    const endDate = '.sheet input[aria-label="结束日期"]';
    const end = await fieldValue(host, endDate);
    await clickInto(host, endDate);
    await press(host, key.backspace);
    assert.equal(await fieldValue(host, endDate), "");
    assert.match(await textOf(host, ".sheet .form-hint"), /^约 15 周。/);
    await clickInto(host, ".sheet input.input-lg", 200);
    assert.equal(await fieldValue(host, endDate), end);

    await planner.click(".sheet .slot-add", "+ 加一节课");
    // The lesson on today's weekday, 09:00 typed straight through.
    const weekday = ((new Date().getDay() + 6) % 7) + 1;
    await host.execute((w) => {
      const select = /** @type {HTMLSelectElement} */ (
        document.querySelector('.slot-row select[aria-label^="星期"]')
      );
      select.value = String(w);
      select.dispatchEvent(new Event("change", { bubbles: true }));
    }, weekday);
    await clickInto(host, '.slot-row input[aria-label^="开始"]');
    await press(host, "0900" + key.tab);
    await planner.click(".sheet .btn-primary", "保存");
    const doc = await storedWhen(
      host,
      (d) => d.terms.length === 1 && d.slots.length === 1,
      "the term",
    );
    assert.deepEqual([doc.terms[0].startDate, doc.terms[0].endDate], [before, end]);
    assert.deepEqual([doc.slots[0].start, doc.slots[0].end], [540, 600]);

    // 本周's calendar shows today's lesson.
    await planner.click("[role=tab]", "日程");
    const lesson = await host.waitFor(
      () =>
        [...document.querySelectorAll(".wk-block")]
          .map((b) => b.textContent)
          .find((t) => t.includes("上课")) ?? null,
      { what: "the lesson on 本周" },
    );
    assert.match(lesson, /课 上课/);
  } finally {
    await host.close();
  }
});
