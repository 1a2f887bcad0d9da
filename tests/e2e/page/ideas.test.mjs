// The Ideas page in a real browser: capture with real keystrokes, then schedule an idea into today.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { emptyPlannerDocument, storedDocument } from "../lib/planner.mjs";
import { PlannerPage } from "../lib/page-models.mjs";

// A Wednesday at 09:10 in Berlin; a plan made now starts at 09:30.
const morning = Date.parse("2025-03-12T09:10:00+01:00");

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

async function openIdeas(options = {}) {
  const view = await harness.openPage({
    clock: { time: morning, fixed: true },
    storage: { "tavrel.data.v1": JSON.stringify(emptyPlannerDocument()) },
    ...options,
  });
  await new PlannerPage(view.page).goToIdeas();
  return view;
}

describe("Ideas page", () => {
  test("Enter captures an idea; Shift+Enter breaks the line; blanks are not stored", async () => {
    const view = await openIdeas();
    const { page } = view;
    try {
      const field = page.getByPlaceholder("冒出什么念头了？回车记下");
      const send = page.getByRole("button", { name: "记下来" });
      await page.getByText("脑子里很清净").waitFor();
      // The field has the focus as the page opens: typing goes straight in.
      assert.equal(await field.evaluate((el) => el === document.activeElement), true);
      assert.equal(await send.isDisabled(), true);

      await page.keyboard.type("   ");
      await page.keyboard.press("Enter");
      assert.equal(await field.inputValue(), "   ");
      assert.equal(await send.isDisabled(), true);
      await field.fill("");

      await page.keyboard.type("  查一下傅里叶变换的物理意义 ");
      await page.keyboard.press("Enter");
      const cards = page.locator(".ideas > .idea");
      await cards.first().waitFor();
      assert.equal(await field.inputValue(), "");
      assert.equal(
        await cards.first().locator(".idea-main > p").textContent(),
        "查一下傅里叶变换的物理意义",
      );
      assert.equal(await cards.first().locator(".idea-main > span").textContent(), "刚刚");

      // A second later, so the newer idea is told apart by its time and not by its random id.
      await page.clock.setFixedTime(morning + 1000);
      await page.keyboard.type("第一行");
      await page.keyboard.press("Shift+Enter");
      await page.keyboard.type("第二行");
      // The field grows with its second line.
      const oneLine = 34;
      assert.ok((await field.boundingBox()).height > oneLine + 10);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.querySelectorAll(".ideas > .idea").length === 2);
      assert.equal(await field.inputValue(), "");
      assert.ok((await field.boundingBox()).height <= oneLine + 2);

      const doc = await storedDocument(page);
      assert.deepEqual(
        doc.ideas.map((idea) => idea.text),
        ["第一行\n第二行", "查一下傅里叶变换的物理意义"],
      );
      // One paragraph on the card: the break shows as a space, on one line.
      const first = cards.first().locator(".idea-main > p");
      assert.equal(await first.innerText(), "第一行 第二行");

      await view.screenshot("ideas-light");
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });

  test("an idea scheduled into today becomes a plan on the Today page", async () => {
    const long =
      "把第三章的例题全部重新做一遍，然后整理错题本，顺便看看下周实验报告的要求和课件，再列一份复习提纲";
    assert.ok(long.length > 40);
    const view = await openIdeas({
      storage: {
        "tavrel.data.v1": JSON.stringify(
          emptyPlannerDocument({
            ideas: [
              { id: "idea-long", text: long, createdAt: morning - 5 * 60_000 },
              { id: "idea-keep", text: "问老师期中范围", createdAt: morning - 3 * 3_600_000 },
            ],
          }),
        ),
      },
      colorScheme: "dark",
    });
    const { page } = view;
    try {
      const card = page.locator(".ideas > .idea", { hasText: "把第三章" });
      assert.equal(await card.locator(".idea-main > span").textContent(), "5分钟前");
      await card.getByLabel("想法操作").click();
      await view.screenshot("ideas-dark-menu");
      await card.getByRole("menuitem", { name: "排进今天…" }).click();

      const sheet = page.getByRole("dialog");
      await sheet.waitFor();
      const title = sheet.getByPlaceholder("要做什么");
      assert.equal(await title.inputValue(), long.slice(0, 40));
      await title.press("Enter");
      await sheet.waitFor({ state: "detached" });

      await page.locator(".ideas > .idea", { hasText: "把第三章" }).waitFor({ state: "detached" });
      assert.equal(await page.locator(".ideas > .idea").count(), 1);

      await page.getByRole("button", { name: "今天" }).click();
      // The only plan of the day, 20 minutes ahead: the "now" card names it.
      const now = page.getByRole("region", { name: "现在" });
      await now.getByText(long.slice(0, 40), { exact: true }).waitFor();
      await now.getByText("09:30 – 09:55").waitFor();
      const doc = await storedDocument(page);
      assert.deepEqual(
        doc.ideas.map((idea) => idea.id),
        ["idea-keep"],
      );
      assert.deepEqual(
        doc.items.map((item) => item.title),
        [long.slice(0, 40)],
      );
      assert.deepEqual(view.errors, []);
    } finally {
      await view.close();
    }
  });
});
