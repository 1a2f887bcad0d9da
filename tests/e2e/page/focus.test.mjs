// A focus session in flight mode in a real browser: boarding, the flight on
// the map under a fake clock, the keepsake and the credited session.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { englishFocusDocument, storedDocument } from "../lib/planner.mjs";

// A Wednesday morning in Berlin; the focus item starts now and lasts 10 minutes.
const start = Date.parse("2025-03-12T09:00:00+01:00");
const minute = 60_000;

let harness;
before(async () => {
  harness = await startHarness();
});
after(() => harness?.close());

async function openFocus(options = {}) {
  const view = await harness.openPage({
    clock: start + 30_000,
    storage: { "tavrel.data.v1": englishFocusDocument(start) },
    ...options,
  });
  const { page } = view;
  await page.getByRole("button", { name: /开始专注 10 分钟/ }).click();
  const overlay = page.getByRole("dialog", { name: "专注" });
  await overlay.waitFor();
  return { ...view, overlay };
}

/** Picker → route → seat 03D for review → printed, checked in and torn → boarded. */
async function board(page, overlay, { shoot = false } = {}) {
  await overlay.locator(".picker").waitFor();
  if (shoot) await harness.screenshot(page, "focus-picker");
  // Delayed entrances hold their first frame, so nothing flashes before they start.
  assert.equal(
    await overlay
      .locator(".mode-card")
      .last()
      .evaluate((el) => getComputedStyle(el).animationFillMode),
    "both",
  );
  assert.equal(await overlay.locator(".picker-head span").textContent(), "英语 · 10 分钟");
  await page.keyboard.press("Enter");

  const cards = overlay.locator(".dest-card .tag-chip");
  await cards.first().waitFor();
  assert.deepEqual(await cards.allTextContents(), ["MKZ", "KUA", "IPH"]);
  assert.equal(
    await overlay.getByRole("slider", { name: "专注时长" }).getAttribute("aria-valuenow"),
    "10",
  );
  if (shoot) await harness.screenshot(page, "focus-route");
  await overlay.getByRole("button", { name: "飞往马六甲 · 10 分钟" }).click();

  await overlay.getByRole("button", { name: "座位 03D" }).click();
  const question = overlay.getByRole("dialog", { name: "这一程用来做什么" });
  assert.match(await question.getAttribute("class"), /is-right/);
  if (shoot) await harness.screenshot(page, "focus-seat");
  await question.getByRole("button", { name: /复习/ }).click();
  await overlay.getByRole("button", { name: "确认 03D · 复习" }).click();

  // The printer takes 2.6 s; Enter does nothing meanwhile.
  await overlay.locator(".print-zone.is-print").waitFor();
  await page.keyboard.press("Enter");
  await page.clock.runFor(2_700);
  await overlay.getByRole("button", { name: "值机" }).click();
  await overlay.locator(".pass2.is-tearable").waitFor();
  if (shoot) await harness.screenshot(page, "focus-boarding-pass");

  // Press on the perforation at 10 % and release: the stub comes off.
  const perf = await overlay.locator(".pass2-perf").boundingBox();
  await page.mouse.move(perf.x + perf.width * 0.1, perf.y + perf.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  await overlay.locator(".pass2.is-torn").waitFor();
  // The fallen stub keeps its last frame instead of jumping back.
  assert.equal(
    await overlay.locator(".pass2-stub").evaluate((el) => getComputedStyle(el).animationFillMode),
    "forwards",
  );
  assert.match(
    await overlay.locator(".tear-hint").textContent(),
    /81 km · 预计 \d\d:\d\d 抵达马六甲/,
  );
  await overlay.getByRole("button", { name: "开始登机" }).click();
  await overlay.locator(".scene-flight").waitFor();
}

/** The done stage's dimmed, blurred backdrop spans the whole overlay, under the top bar too. */
async function assertBackdropCoversOverlay(page, overlay) {
  const [backdrop, whole] = await Promise.all([
    overlay.locator(".focus-done").boundingBox(),
    overlay.boundingBox(),
  ]);
  assert.deepEqual(backdrop, whole);
  // The top bar stays above it: its close button still takes the pointer.
  const closeButton = overlay.locator(".focus-top .focus-close");
  const box = await closeButton.boundingBox();
  const hit = await page.evaluate(
    ([x, y]) => document.elementFromPoint(x, y)?.closest(".focus-close") !== null,
    [box.x + box.width / 2, box.y + box.height / 2],
  );
  assert.equal(hit, true);
}

describe("focus session in flight mode", () => {
  for (const colorScheme of ["light", "dark"]) {
    test(`a 10-minute flight ends in the keepsake and one credited session (${colorScheme})`, async () => {
      const { page, overlay, errors, close } = await openFocus({ colorScheme });
      const suffix = colorScheme === "light" ? "" : "-dark";
      try {
        await board(page, overlay, { shoot: colorScheme === "light" });
        const boardedAt = await page.evaluate(() => Date.now());

        // Two minutes in, the camera follows the aircraft in cruise.
        await page.clock.runFor(2 * minute);
        await overlay.locator(".scene-flight.cam-follow").waitFor();
        const status = overlay.locator(".fl-status");
        assert.equal(
          await status.locator("span").first().textContent(),
          "TV854 · 巡航 · 10,668 m · 850 km/h",
        );
        assert.match(
          await status.locator(".fl-route").textContent(),
          /^KUL → MKZ 马六甲 · 08:0[01]$/,
        );
        await harness.screenshot(page, `focus-in-flight${suffix}`);
        // 1360 × 880: the short side shows 647.06 view units, a 190-unit span gives k ≈ 3.41.
        const k = await overlay
          .locator(".fmap-cam")
          .first()
          .evaluate((g) => Number(g.style.getPropertyValue("--k")));
        assert.ok(Math.abs(k - 3.4056) < 0.001, `k = ${k}`);

        await page.clock.runFor(10 * minute);
        const keepsake = overlay.locator(".keepsake");
        await keepsake.waitFor();
        const stamp = keepsake.locator(".stamp2");
        assert.match(await stamp.textContent(), /已抵达/);
        assert.equal(await stamp.evaluate((el) => getComputedStyle(el).animationFillMode), "both");
        assert.match(
          await keepsake.locator(".keepsake-line").textContent(),
          /^\d\d:\d\d 从吉隆坡起飞，\d\d:\d\d 抵达马六甲，专注 10 分钟。$/,
        );
        await harness.screenshot(page, `focus-keepsake${suffix}`);
        await assertBackdropCoversOverlay(page, overlay);

        const doc = await storedDocument(page);
        assert.equal(doc.sessions.length, 1);
        const [session] = doc.sessions;
        assert.equal(session.itemId, "abc");
        assert.equal(session.subjectId, "en");
        assert.equal(session.end - session.start, 10 * minute);
        assert.ok(Math.abs(session.start - boardedAt) < 1_000);
        assert.equal(doc.items[0].done, true);

        await overlay.getByRole("button", { name: "收下，回到今天" }).click();
        await overlay.waitFor({ state: "detached" });
        assert.deepEqual(errors, []);
      } finally {
        await close();
      }
    });
  }

  test("Space with the abandon question open only cancels it; giving up records nothing", async () => {
    const { page, overlay, errors, close } = await openFocus();
    try {
      await board(page, overlay);
      await page.clock.runFor(40_000);
      await page.keyboard.press("Escape");
      const question = page.getByRole("alertdialog");
      await question.waitFor();
      assert.equal(await question.getByRole("heading").textContent(), "放弃这次专注？");

      // Space reaches only the dialog, whose focused 取消 it presses: the run goes on.
      await page.keyboard.press("Space");
      await question.waitFor({ state: "detached" });
      await page.clock.runFor(1_000);
      assert.equal(await overlay.locator(".scene.is-paused").count(), 0);
      assert.equal(await overlay.count(), 1);

      // Escape with the question open closes only the question.
      await page.keyboard.press("Escape");
      await question.waitFor();
      await page.keyboard.press("Escape");
      await question.waitFor({ state: "detached" });
      assert.equal(await overlay.count(), 1);

      // Space now pauses the run; the phase reads 盘旋等待.
      await page.keyboard.press("Space");
      await overlay.locator(".scene.is-paused").waitFor();
      assert.match(await overlay.locator(".fl-status").textContent(), /盘旋等待/);

      await overlay.getByRole("button", { name: "关闭" }).click();
      await question.getByRole("button", { name: "放弃，不记录" }).click();
      await overlay.waitFor({ state: "detached" });
      const doc = await storedDocument(page);
      assert.equal(doc.sessions.length, 0);
      assert.equal(doc.items[0].done, false);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });

  test("stays dark in the light scheme and shows final states under reduced motion", async () => {
    const { page, overlay, errors, close } = await openFocus({ reducedMotion: "reduce" });
    try {
      const look = await overlay.evaluate((el) => {
        const style = getComputedStyle(el);
        return { background: style.backgroundColor, color: style.color };
      });
      assert.deepEqual(look, { background: "rgb(5, 6, 10)", color: "rgb(255, 255, 255)" });
      await page.keyboard.press("Enter");
      const route = overlay.locator(".route-line").first();
      await route.waitFor();
      assert.equal(await route.evaluate((el) => getComputedStyle(el).strokeDashoffset), "0px");
      await overlay.getByRole("button", { name: /飞往/ }).click();
      await overlay.getByRole("button", { name: "座位 01A" }).click();
      await overlay.getByRole("button", { name: /学习/ }).click();
      await page.keyboard.press("Enter");
      const pass = overlay.locator(".print-zone.is-print .pass2");
      await pass.waitFor();
      assert.equal(await pass.evaluate((el) => getComputedStyle(el).transform), "none");
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
});
