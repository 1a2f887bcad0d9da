// The assistant in a real browser, in both themes: the gateway is set up through the form against
// the chat-gateway stand-in on 127.0.0.1, and a reply streams in piece by piece.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { startHarness } from "../lib/page-harness.mjs";
import { spoken, text } from "../lib/planner.mjs";
import { startGatewayStandIn } from "../../stand-ins/gateway.mjs";

const morning = Date.parse("2025-03-12T10:50:00+01:00");
const token = "e2e-gateway-token-5f1c";

let harness;
let gateway;
before(async () => {
  gateway = await startGatewayStandIn({ token });
  gateway.setModels(["openclaw/default", "openclaw/coach", "openclaw/planner"]);
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
  await gateway?.close();
});

/** Opens the page with the stand-in gateway saved through the form; resolves to the panel. */
async function connectedPanel(options) {
  const view = await harness.openPage({ clock: { time: morning, fixed: true }, ...options });
  const { page } = view;
  await page.locator(".today .dial svg").waitFor();
  await page.getByRole("button", { name: "打开助手" }).click();
  const panel = page.getByRole("dialog", { name: "助手" });
  await panel.getByLabel("网关地址").fill(gateway.url);
  await panel.getByLabel("网关令牌").fill(token);
  await panel.getByRole("button", { name: "保存" }).click();
  await panel.getByPlaceholder("说点什么，回车发送").waitFor();
  // Note every write of the conversation to local storage, with its time.
  await page.evaluate(() => {
    window.assistantWrites = [];
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function (name, value) {
      if (name === "tavrel.assistant") window.assistantWrites.push(performance.now());
      return setItem.call(this, name, value);
    };
  });
  return { view, page, panel };
}

/** Waits until the last reply ends with `suffix`. */
const replyEnds = (page, suffix, timeout) =>
  page.waitForFunction(
    (end) =>
      [...document.querySelectorAll(".assist-msg.is-assistant")].at(-1)?.textContent.endsWith(end),
    suffix,
    { timeout },
  );

const lastReply = (page) =>
  page.evaluate(
    () => [...document.querySelectorAll(".assist-msg.is-assistant")].at(-1)?.textContent ?? "",
  );

describe("assistant", () => {
  for (const colorScheme of ["light", "dark"]) {
    test(`an endless fast reply is cut off, stored rarely and stops at once (${colorScheme})`, async (t) => {
      const { view, page, panel } = await connectedPanel({ colorScheme });
      const piece = "很长的回复".repeat(40); // 200 characters
      const field = panel.getByPlaceholder("说点什么，回车发送");
      try {
        // Past 100,000 characters the reply ends with a note of its own.
        gateway.failNext({ path: "/v1/chat/completions" }, { endless: { piece, delayMs: 10 } });
        const started = await page.evaluate(() => performance.now());
        await field.fill("讲一个很长的故事");
        await field.press("Enter");
        await replyEnds(page, "（回复太长，超过 100000 字的部分没有接收）", 30_000);
        await panel.getByRole("button", { name: "发送" }).waitFor();
        const reply = await lastReply(page);
        assert.equal(reply, `${piece.repeat(500)}\n（回复太长，超过 100000 字的部分没有接收）`);
        const { writes, took } = await page.evaluate((t0) => {
          return { writes: window.assistantWrites.length, took: performance.now() - t0 };
        }, started);
        // Sending, about one a second while streaming, the end and "sending" cleared.
        assert.ok(writes <= 4 + Math.ceil(took / 1000), `${writes} writes in ${took} ms`);
        t.diagnostic(`100,000 characters in ${Math.round(took)} ms, ${writes} storage writes`);
        await view.screenshot(`assistant-too-long-${colorScheme}`);

        // A second endless reply: 停止 answers while pieces keep coming.
        gateway.failNext({ path: "/v1/chat/completions" }, { endless: { piece, delayMs: 10 } });
        await field.fill("再讲一个");
        await field.press("Enter");
        await page.waitForFunction(
          () =>
            ([...document.querySelectorAll(".assist-msg.is-assistant")].at(-1)?.textContent
              .length ?? 0) > 40_000,
          null,
          { timeout: 30_000 },
        );
        await view.screenshot(`assistant-endless-${colorScheme}`);
        const clicked = Date.now();
        await panel.getByRole("button", { name: "停止" }).click({ timeout: 2_000 });
        await replyEnds(page, "（已停止）", 2_000);
        const stopped = Date.now() - clicked;
        // Loose on purpose: the page used to take seconds to answer at all.
        assert.ok(stopped < 1_500, `stopped after ${stopped} ms`);
        t.diagnostic(`停止 answered in ${stopped} ms`);
        assert.deepEqual(view.errors, []);
      } finally {
        await view.close();
      }
    });
  }

  for (const colorScheme of ["light", "dark"]) {
    test(`sets up the gateway and streams a reply (${colorScheme})`, async () => {
      const view = await harness.openPage({ colorScheme, clock: { time: morning, fixed: true } });
      const { page } = view;
      try {
        await page.locator(".today .dial svg").waitFor();
        await page.getByRole("button", { name: "打开助手" }).click();
        const panel = page.getByRole("dialog", { name: "助手" });
        await panel.waitFor();
        assert.equal(await panel.getByRole("button", { name: "连接设置" }).count(), 0);

        const save = panel.getByRole("button", { name: "保存" });
        assert.equal(await save.isDisabled(), true);
        await panel.getByLabel("网关地址").fill(`${gateway.url}/v1/`);
        await panel.getByLabel("网关令牌").fill(token);
        await panel.getByRole("button", { name: "测试连接" }).click();
        await panel
          .getByText("已连接 · 可用：openclaw/default、openclaw/coach、openclaw/planner")
          .waitFor();
        await panel.getByLabel("智能体").selectOption("openclaw/coach");
        await view.screenshot(`assistant-setup-${colorScheme}`);
        await save.click();

        const field = panel.getByPlaceholder("说点什么，回车发送");
        await field.waitFor();
        // Saving runs no check: the link is unknown until the next open or send.
        assert.equal(await text(panel.locator(".assist-sub")), "OpenClaw");
        await view.screenshot(`assistant-empty-${colorScheme}`);

        const live = gateway.streamNext();
        await field.fill("帮我排一下明天");
        await field.press("Enter");
        await live.reached;
        await panel.getByLabel("正在回复").waitFor();
        assert.equal(await text(panel.locator(".assist-send")), "■");

        const reply = panel.locator(".assist-msg.is-assistant").last();
        const pieces = ["好的，", "明天上午 9:00 复习高数，", "下午 3:00 做 KSP 第二周。"];
        let shown = "";
        for (const [index, piece] of pieces.entries()) {
          live.send(piece);
          shown += piece;
          await page.waitForFunction(
            (expected) =>
              [...document.querySelectorAll(".assist-msg.is-assistant")].at(-1)?.textContent ===
              expected,
            shown,
          );
          if (index === 1) await view.screenshot(`assistant-streaming-${colorScheme}`);
        }
        live.end();
        await panel.getByRole("button", { name: "发送" }).waitFor();
        assert.equal(await text(reply), pieces.join(""));
        // The end of the reply is spoken once, through the page's live region.
        assert.equal(await spoken(page), "OpenClaw 已回复");
        assert.equal(await text(panel.locator(".assist-msg.is-user")), "帮我排一下明天");
        assert.equal(await text(panel.locator(".assist-sub")), "● 已连接 OpenClaw");
        await view.screenshot(`assistant-reply-${colorScheme}`);

        const chat = gateway.requests({ method: "POST", path: "/v1/chat/completions" }).at(-1);
        assert.equal(chat.headers.authorization, `Bearer ${token}`);
        const body = JSON.parse(chat.body);
        assert.equal(body.model, "openclaw/coach");
        assert.equal(body.stream, true);
        assert.match(body.user, /^tavrel:[\w-]+$/);

        const stored = await page.evaluate(() => ({ ...localStorage }));
        assert.ok(!JSON.stringify(stored).includes(token), "the token is not in local storage");
        const assistant = JSON.parse(stored["tavrel.assistant"]);
        assert.deepEqual(assistant.config, { url: gateway.url, agent: "openclaw/coach" });
        assert.equal(assistant.messages.length, 2);
        assert.equal(`tavrel:${assistant.conversation}`, body.user);

        // A failed reply is spoken with its reason, as the bubble shows it.
        gateway.failNext(
          { method: "POST", path: "/v1/chat/completions" },
          { status: 500, body: "boom" },
        );
        await field.fill("再排一次");
        await field.press("Enter");
        const failed = panel.locator(".assist-msg.is-error");
        await failed.waitFor();
        await panel.getByRole("button", { name: "↻ 再发一次" }).waitFor();
        assert.equal(await spoken(page), `OpenClaw 回复失败：${await text(failed)}`);

        await field.press("Escape");
        await page.getByRole("button", { name: "打开助手" }).waitFor();
        assert.deepEqual(
          view.errors.filter((e) => !/status of 500/.test(e)),
          [],
        );
      } finally {
        await view.close();
      }
    });
  }
});
