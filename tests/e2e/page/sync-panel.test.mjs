// The sync panel in a real browser, against the GitHub stand-in on 127.0.0.1: one device
// connects and creates the gist, a second connects, answers the first-sync question with the
// gist's data, and disconnects.
//
// The page reads the API's base address at build time, so this test builds its own copy of
// the page pointed at the stand-in it has just started.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { buildPageCopy, storedDocument } from "../lib/planner.mjs";
import { startGithubStandIn } from "../../stand-ins/github.mjs";

const token = "e2e-panel-token";

let github;
let harness;

before(async () => {
  github = await startGithubStandIn();
  github.addAccount(token);
  harness = await startHarness({ dir: await buildPageCopy("page-sync-panel-test", github.url) });
});
after(async () => {
  await harness?.close();
  await github?.close();
});

const storage = (page) => page.evaluate(() => ({ ...localStorage }));
const ids = (list) => list.map((record) => record.id).sort();

/** Opens a device on the Today page, then goes to the sync tile through the toolbar chip. */
async function openPanel(options = {}) {
  const view = await harness.openPage(options);
  const { page } = view;
  await page.locator(".today .dial svg").waitFor();
  const chip = page.locator(".sync-chip");
  assert.equal(await chip.getAttribute("title"), "同步设置在 本周 › 设置");
  await chip.click();
  await page.getByRole("tab", { name: "统计与设置" }).click();
  const panel = page.locator(".tile .sync", { hasText: "同步" }).first();
  await panel.waitFor();
  await panel.scrollIntoViewIfNeeded();
  return { ...view, chip, panel };
}

async function connect(panel, text) {
  const field = panel.getByPlaceholder("粘贴 GitHub 令牌");
  await field.fill(text);
  await field.press("Enter");
}

const status = (panel) => panel.locator(".sync-status").textContent();

/**
 * Where the focus is, and how often it has fallen to the body since `watchFocus`: every
 * change of focus is looked at once the page has settled after it.
 */
function watchFocus(page) {
  return page.evaluate(() => {
    const w = /** @type {any} */ (window);
    w.lostToBody = 0;
    const look = () =>
      setTimeout(() => {
        if (document.activeElement === document.body) w.lostToBody++;
      });
    document.addEventListener("focusout", look);
    new MutationObserver(look).observe(document.body, {
      subtree: true,
      childList: true,
      attributes: true,
      attributeFilter: ["disabled"],
    });
  });
}
const focusNow = (page) =>
  page.evaluate(() => {
    const el = document.activeElement;
    return {
      inTile: el?.closest(".tile .sync") !== null,
      name: (el?.getAttribute("aria-label") || el?.textContent || "").trim(),
      lostToBody: /** @type {any} */ (window).lostToBody,
    };
  });

describe("sync panel", () => {
  test("connect, answer the first-sync question, disconnect", async () => {
    // Device A: a wrong token first, then the right one; its account has no sync gist yet.
    const a = await openPanel();
    try {
      await connect(a.panel, "not-a-token");
      await a.panel.locator(".sync-error").waitFor();
      assert.equal(
        await a.panel.locator(".sync-error").textContent(),
        "GitHub 令牌无效、过期，或没有 gist 权限",
      );
      assert.equal(await status(a.panel), "同步出错");
      assert.equal(await a.panel.getByPlaceholder("粘贴 GitHub 令牌").inputValue(), "");
      await a.screenshot("sync-panel-failed-light");

      await connect(a.panel, token);
      await a.panel.getByRole("button", { name: "立即同步" }).waitFor();
      assert.match(await status(a.panel), /^已同步 \d\d:\d\d$/);
      assert.equal(await a.chip.textContent(), await status(a.panel));
      assert.equal(await a.panel.getByPlaceholder("粘贴 GitHub 令牌").count(), 0);
      const [gistId] = github.gistIds(token);
      assert.ok(gistId, "the gist was created");
      assert.equal(github.requests({ method: "POST", path: "/gists" }).length, 1);
      await a.screenshot("sync-panel-connected-light");

      // A run by hand reads the gist again.
      const reads = () => github.requests({ method: "GET", path: `/gists/${gistId}` }).length;
      const before = reads();
      await a.panel.getByRole("button", { name: "立即同步" }).click();
      await a.page.waitForFunction(
        () =>
          !(
            /** @type {HTMLButtonElement | null} */ (
              document.querySelector(".tile .sync .setting-actions button")
            )?.disabled
          ),
      );
      assert.equal(reads(), before + 1);

      const docA = await storedDocument(a.page);
      const stored = await storage(a.page);
      assert.equal(stored["tavrel.sync.gist"], gistId);
      assert.ok(!JSON.stringify(stored).includes(token), "the token is not in local storage");
      // The browser reports the wrong token's 401 on its own console; nothing else may appear.
      assert.deepEqual(
        a.errors.filter((e) => !/status of 401/.test(e)),
        [],
      );

      // Device B, with a sample set of its own: the gist holds A's, so it asks first.
      const b = await openPanel({ colorScheme: "dark" });
      try {
        const docBefore = await storedDocument(b.page);
        assert.notDeepEqual(ids(docBefore.items), ids(docA.items));
        await connect(b.panel, token);
        const question = b.panel.locator(".sync-question");
        await question.waitFor();
        assert.equal(await question.textContent(), "云端已经有一份数据。这台设备怎么处理？");
        assert.equal(await status(b.panel), "等你选择");
        assert.equal(await b.chip.getAttribute("class"), "sync-chip is-needsChoice");
        assert.equal(await b.panel.getByRole("button", { name: "立即同步" }).count(), 0);
        assert.equal(await b.panel.getByRole("button", { name: "断开" }).count(), 0);
        await b.screenshot("sync-panel-question-dark");

        const writes = github.requests({ method: "PATCH" }).length;
        await b.panel.getByRole("button", { name: "用云端替换本机" }).click();
        await b.panel.getByRole("button", { name: "立即同步" }).waitFor();
        assert.match(await status(b.panel), /^已同步 \d\d:\d\d$/);
        const docB = await storedDocument(b.page);
        for (const collection of ["subjects", "items", "quizzes", "ideas"]) {
          assert.deepEqual(ids(docB[collection]), ids(docA[collection]), collection);
        }
        // Replacing this device's data writes nothing back.
        assert.equal(github.requests({ method: "PATCH" }).length, writes);
        await b.screenshot("sync-panel-connected-dark");

        // Disconnect asks first, then forgets the gist and the token; the data stays.
        await b.panel.getByRole("button", { name: "断开" }).click();
        const dialog = b.page.getByRole("alertdialog");
        await dialog.waitFor();
        await dialog
          .getByText("本机数据会保留，只是不再和其他设备同步。令牌会从这台设备上删除。")
          .waitFor();
        await dialog.getByRole("button", { name: "断开" }).click();
        await b.panel.getByPlaceholder("粘贴 GitHub 令牌").waitFor();
        assert.equal(await status(b.panel), "未连接");
        assert.equal(await b.chip.textContent(), "未连接");
        const left = await storage(b.page);
        assert.equal(left["tavrel.sync.gist"], undefined);
        assert.equal(left["tavrel.sync.base"], undefined);
        assert.ok(left["tavrel.sync.last"], "the time of the last sync stays");
        assert.deepEqual(ids((await storedDocument(b.page)).items), ids(docA.items));
        await b.screenshot("sync-panel-off-dark");
        assert.deepEqual(b.errors, []);
      } finally {
        await b.close();
      }
    } finally {
      await a.close();
    }
  });

  test("the focus stays in the tile after Enter in the token field and after 立即同步", async () => {
    const own = "e2e-panel-focus-token";
    github.addAccount(own);
    const view = await openPanel();
    const { page, panel } = view;
    try {
      await watchFocus(page);
      // A wrong token: the form comes back, the focus in its field again.
      await connect(panel, "not-a-token");
      await panel.locator(".sync-error").waitFor();
      await page.waitForFunction(() => document.activeElement?.matches(".sync input"));
      assert.deepEqual(await focusNow(page), { inTile: true, name: "GitHub 令牌", lostToBody: 0 });

      // The right one: the form goes, and 立即同步 takes the focus once connected.
      await connect(panel, own);
      const syncButton = panel.getByRole("button", { name: "立即同步" });
      await syncButton.waitFor();
      await page.waitForFunction(() => document.activeElement?.textContent === "立即同步");
      assert.deepEqual(await focusNow(page), { inTile: true, name: "立即同步", lostToBody: 0 });

      // A run by hand from the keyboard: the button is disabled while it runs and has the focus
      // again afterwards.
      const [gistId] = github.gistIds(own);
      const reads = () => github.requests({ method: "GET", path: `/gists/${gistId}` }).length;
      const before = reads();
      await syncButton.press("Enter");
      await page.waitForFunction(
        () =>
          document.activeElement?.textContent === "立即同步" &&
          !(/** @type {HTMLButtonElement} */ (document.activeElement).disabled),
      );
      assert.equal(reads(), before + 1);
      assert.deepEqual(await focusNow(page), { inTile: true, name: "立即同步", lostToBody: 0 });
    } finally {
      await view.close();
    }
  });
});
