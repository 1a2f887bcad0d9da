// The editor sheet in a real browser: real keystrokes, implicit submission, layout.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { openToday as openTodayAt, storedDocument } from "../lib/planner.mjs";

// A Wednesday at 10:50 in Berlin on the sample set; a new item starts at 11:00.
const morning = Date.parse("2025-03-12T10:50:00+01:00");
const eleven = Date.parse("2025-03-12T11:00:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

const openToday = (options) => openTodayAt(harness, morning, options);

describe("editor sheet", () => {
  test("Ctrl+N creates a focus item that the Today page shows", async () => {
    const view = await openToday();
    const { page } = view;
    try {
      await page.keyboard.press("Control+n");
      const sheet = page.getByRole("dialog");
      await sheet.waitFor();
      assert.equal(await sheet.getByRole("heading").textContent(), "新安排");
      assert.equal(await sheet.getByRole("radio", { checked: true }).first().textContent(), "安排");

      // The title holds the focus: typing goes straight in.
      await page.keyboard.type("背单词");
      await sheet.getByPlaceholder("备注（可选）").fill("第 3 单元");
      await sheet.getByRole("combobox").selectOption({ label: "英语" });
      assert.equal(
        await sheet.locator('input[type="datetime-local"]').inputValue(),
        "2025-03-12T11:00",
      );

      // Typed key by key, 30 stays 30 (the value is only clamped when the field is left).
      const minutes = sheet.getByRole("spinbutton", { name: "时长" });
      await minutes.fill("");
      await minutes.pressSequentially("30");
      assert.equal(await minutes.inputValue(), "30");
      await sheet.getByPlaceholder("要做什么").press("Enter");
      await sheet.waitFor({ state: "detached" });

      const row = page
        .getByRole("region", { name: "接下来" })
        .locator(".row", { hasText: "背单词" });
      await row.waitFor();
      assert.equal(await row.locator(".row-time").textContent(), "11:00");
      assert.equal(await row.locator(".row-meta").textContent(), "30 分钟");
      assert.match(await row.locator(".row-sub").textContent(), /英语/);

      const saved = (await storedDocument(page)).items.find((i) => i.title === "背单词");
      const english = (await storedDocument(page)).subjects.find((s) => s.name === "英语");
      assert.deepEqual(
        { ...saved, id: undefined },
        {
          id: undefined,
          title: "背单词",
          note: "第 3 单元",
          start: eleven,
          duration: 30,
          kind: "focus",
          done: false,
          subjectId: english.id,
        },
      );
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("Enter does nothing while the title is blank, and a kind option never submits", async () => {
    const view = await openToday();
    const { page } = view;
    try {
      const before = await storedDocument(page);
      await page.getByRole("button", { name: "新建" }).click();
      const sheet = page.getByRole("dialog");
      await sheet.getByPlaceholder("要做什么").press("Enter");
      await sheet.getByRole("radio", { name: "生活" }).click();
      await sheet.getByRole("button", { name: "45 分钟" }).click();
      await sheet.getByPlaceholder("要做什么").press("Enter");
      assert.equal(await sheet.isVisible(), true);
      assert.equal(await sheet.getByRole("button", { name: "保存" }).isDisabled(), true);
      assert.deepEqual(await storedDocument(page), before);

      // Enter in the idea's text area is a new line, not a save.
      await page.getByRole("radio", { name: "想法" }).click();
      const idea = sheet.getByPlaceholder("冒出什么念头了？");
      await idea.press("a");
      await idea.press("Enter");
      await idea.press("b");
      assert.equal(await idea.inputValue(), "a\nb");
      await sheet.getByRole("button", { name: "保存" }).click();
      await sheet.waitFor({ state: "detached" });
      assert.equal((await storedDocument(page)).ideas[0].text, "a\nb");
    } finally {
      await view.close();
    }
  });

  test("a row opens its item; the sheet sits centred above the page and the toolbar", async () => {
    // Without motion the sheet stands at its final size at once.
    const view = await openToday({ reducedMotion: "reduce" });
    const { page } = view;
    try {
      await page.locator(".row", { hasText: "做两道错题" }).click();
      const sheet = page.getByRole("dialog");
      await sheet.waitFor();
      assert.equal(await sheet.getByRole("heading").textContent(), "编辑安排");
      assert.equal(await sheet.getByRole("radio", { name: "安排" }).count(), 0);
      assert.equal(await sheet.getByPlaceholder("要做什么").inputValue(), "做两道错题");

      // Fixed over the whole window, whatever the page's own layers do.
      const scrim = await page.locator(".scrim").boundingBox();
      assert.deepEqual(scrim, { x: 0, y: 0, width: 1360, height: 880 });
      const box = await sheet.boundingBox();
      assert.equal(Math.round(box.width), 540);
      assert.ok(Math.abs(box.x + box.width / 2 - 680) < 1, "centred across");
      const hit = await page.evaluate(() => document.elementFromPoint(680, 20)?.className);
      assert.equal(hit, "scrim", "the backdrop covers the toolbar");

      // The footer comes last on screen although it follows the head in the markup.
      const foot = await sheet.locator(".sheet-foot").boundingBox();
      const hint = await sheet.locator(".form-hint").last().boundingBox();
      assert.ok(foot.y > hint.y, "footer below the fields");
      await view.screenshot("editor-plan-existing");

      // 删除 asks in front of the sheet; Escape closes the question first, then the sheet.
      await sheet.getByRole("button", { name: "删除" }).click();
      const question = page.getByRole("alertdialog");
      await question.waitFor();
      const q = await question.boundingBox();
      const top = await page.evaluate(
        ([x, y]) => document.elementFromPoint(x, y)?.closest("[role]")?.getAttribute("role"),
        [q.x + q.width / 2, q.y + 10],
      );
      assert.equal(top, "alertdialog");
      await page.keyboard.press("Escape");
      await question.waitFor({ state: "detached" });
      assert.equal(await sheet.isVisible(), true);
      await page.keyboard.press("Escape");
      await sheet.waitFor({ state: "detached" });

      // A press on the backdrop closes without saving.
      const stored = await storedDocument(page);
      await page.locator(".row", { hasText: "做两道错题" }).click();
      await sheet.getByPlaceholder("要做什么").fill("改了但不存");
      await page.mouse.click(20, 860);
      await sheet.waitFor({ state: "detached" });
      assert.deepEqual(await storedDocument(page), stored);
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });
});
