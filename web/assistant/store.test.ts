// The assistant store against the gateway stand-in, over real HTTP on 127.0.0.1. Each test opens
// a fresh page: the store started anew, emptied protected storage, and a stubbed sync engine.
import { afterAll, afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { startGatewayStandIn, type GatewayStandIn } from "../../tests/stand-ins/gateway.mjs";
import * as secrets from "../shell/secrets";
import * as store from "./store";
import { lineTooLongText } from "./gateway";

const sync = vi.hoisted(() => ({ connected: false, syncNow: () => Promise.resolve() }));
vi.mock("../sync/engine", () => ({
  isSyncConnected: () => sync.connected,
  syncNow: () => sync.syncNow(),
  useSyncStatus: () => ({ phase: "off", error: null, lastSync: null }),
}));
// Protected storage that refuses every write while `refused` is set.
const keyring = vi.hoisted(() => ({ refused: false }));
vi.mock("../shell/secrets", async (importOriginal) => {
  const original = await importOriginal<typeof import("../shell/secrets")>();
  return {
    ...original,
    setSecret: (name: string, value: string) =>
      keyring.refused
        ? Promise.reject(new Error("keyring locked"))
        : original.setSecret(name, value),
  };
});

const key = "tavrel.assistant";
let gateway: GatewayStandIn;

beforeAll(async () => {
  gateway = await startGatewayStandIn({ token: "gw-secret-token" });
});
afterAll(() => gateway.close());
afterEach(() => {
  vi.useRealTimers();
  keyring.refused = false;
  gateway.setModels(["openclaw/default"]);
  gateway.setReply(["好的", "，我看看明天的安排。"]);
});

interface PageOptions {
  stored?: unknown;
  token?: string;
  syncConnected?: boolean;
}

async function openPage({ stored, token, syncConnected = false }: PageOptions = {}) {
  localStorage.clear();
  if (stored !== undefined) {
    localStorage.setItem(key, typeof stored === "string" ? stored : JSON.stringify(stored));
  }
  const syncNow = vi.fn(() => Promise.resolve());
  sync.connected = syncConnected;
  sync.syncNow = syncNow;
  await secrets.deleteSecret(secrets.secretNames.gatewayToken);
  if (token) await secrets.setSecret(secrets.secretNames.gatewayToken, token);
  store.startAssistant();
  await store.assistantReady();
  return {
    ...store,
    syncNow,
    storedToken: () => secrets.getSecret(secrets.secretNames.gatewayToken),
    stored: () => JSON.parse(localStorage.getItem(key) ?? "null"),
  };
}

/** A page set up with the stand-in gateway, as after saving the form. */
async function connectedPage(options: PageOptions = {}) {
  return openPage({
    stored: {
      config: { url: gateway.url, agent: "openclaw/default" },
      conversation: "c1",
      messages: [],
    },
    token: gateway.token,
    ...options,
  });
}

const chats = () => gateway.requests({ path: "/v1/chat/completions", method: "POST" }).length;
const checks = () => gateway.requests({ path: "/v1/models" }).length;

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 2000 && !condition(); i++) await new Promise((r) => setTimeout(r, 2));
  expect(condition()).toBe(true);
}

describe("storage", () => {
  test("a saved config keeps its token in protected storage only", async () => {
    const page = await openPage();
    await page.saveGatewayConfig({
      url: " mac.tail1234.ts.net/v1/ ",
      token: "  t0k  ",
      agent: " ",
    });
    expect(page.getAssistant().config).toEqual({
      url: "https://mac.tail1234.ts.net",
      token: "t0k",
      agent: "openclaw/default",
    });
    expect(page.stored().config).toEqual({
      url: "https://mac.tail1234.ts.net",
      agent: "openclaw/default",
    });
    expect(localStorage.getItem(key)).not.toContain("t0k");
    expect(await page.storedToken()).toBe("t0k");

    await page.saveGatewayConfig(null);
    expect(page.stored().config).toBeNull();
    expect(await page.storedToken()).toBeNull();
  });

  test.each([
    ["takes it", false, "old-token"],
    ["refuses it", true, null],
  ])(
    "a token an older version left in local storage leaves it; protected storage %s",
    async (_name, refused, kept) => {
      keyring.refused = refused;
      const page = await openPage({
        stored: {
          config: { url: gateway.url, token: "old-token", agent: "a" },
          conversation: "c",
          messages: [],
        },
      });
      expect(await page.storedToken()).toBe(kept);
      expect(page.getAssistant().config?.token).toBe("old-token");
      expect(localStorage.getItem(key)).not.toContain("old-token");
      expect(page.stored().config).toEqual({ url: gateway.url, agent: "a" });
    },
  );

  test("a reload reads the config as stored and the token from protected storage", async () => {
    const page = await openPage({
      stored: { config: { url: "https://x/v1/", agent: "" }, conversation: "conv-7", messages: [] },
      token: "kept",
    });
    const { config, conversation } = page.getAssistant();
    expect(config).toEqual({ url: "https://x/v1/", token: "kept", agent: "" });
    expect(conversation).toBe("conv-7");
  });

  test.each([
    ["nothing stored", undefined],
    ["not JSON", "{oops"],
    ["a list", "[1,2]"],
    ["no members", "{}"],
    ["an empty conversation", { config: null, conversation: "", messages: "many" }],
  ])("%s gives a fresh state", async (_name, stored) => {
    const page = await openPage({ stored });
    const state = page.getAssistant();
    expect(state.config).toBeNull();
    expect(state.conversation).toMatch(/^[\w-]{8,}$/);
    expect(state.messages).toEqual([]);
  });

  test("messages that cannot be shown are dropped on reading", async () => {
    const good = { role: "user", text: "hi", at: 5 };
    const page = await openPage({
      stored: {
        config: null,
        conversation: "c",
        messages: [good, 3, { role: "x", text: "?" }, { role: "assistant" }],
      },
    });
    expect(page.getAssistant().messages).toEqual([good]);
  });

  test("after 61 messages the stored copy holds the last 60; a reload shows those", async () => {
    const page = await connectedPage();
    gateway.setReply(["r"]);
    for (let i = 0; i < 31; i++) await page.sendMessage(`m${i}`);
    expect(page.getAssistant().messages).toHaveLength(62);
    const stored = page.stored().messages;
    expect(stored).toHaveLength(60);
    expect(stored[0]).toMatchObject({ role: "user", text: "m1" });

    const reloaded = await openPage({ stored: page.stored(), token: gateway.token });
    expect(reloaded.getAssistant().messages).toEqual(stored);
  });
});

describe("testConnection and checkLink", () => {
  test("a test lists the first four agents and leaves the link alone", async () => {
    gateway.setModels(["a", "b", "c", "d", "e"]);
    const page = await openPage();
    const text = await page.testConnection({
      url: `${gateway.url}/v1`,
      token: ` ${gateway.token} `,
      agent: "",
    });
    expect(text).toBe("已连接 · 可用：a、b、c、d");
    expect(page.getAssistant().agents).toEqual(["a", "b", "c", "d", "e"]);
    expect(page.getAssistant().link).toEqual({ s: "unknown" });
    expect(gateway.log.at(-1)?.headers.authorization).toBe(`Bearer ${gateway.token}`);
  });

  test.each([
    ["a wrong token", {}, "OpenClaw 拒绝了令牌：检查网关令牌是否正确"],
    ["a 500", { status: 500, body: "kaputt" }, "OpenClaw 返回 500：kaputt"],
    ["a list that is not JSON", { status: 200, body: "<html>" }, "已连接"],
  ])("a test against %s", async (name, answer, expected) => {
    const page = await openPage();
    const token = name === "a wrong token" ? "wrong" : gateway.token;
    if (name !== "a wrong token") gateway.failNext({ path: "/v1/models" }, answer);
    const outcome = page.testConnection({ url: gateway.url, token, agent: "" });
    if (expected === "已连接") await expect(outcome).resolves.toBe(expected);
    else await expect(outcome).rejects.toThrow(expected);
  });

  test("a closed port fails with a text of the rules", async () => {
    const page = await openPage();
    const outcome = page.testConnection({ url: "http://127.0.0.1:9", token: "t", agent: "" });
    await expect(outcome).rejects.toThrow(/^(连不上 OpenClaw：|网关没有回应)/);
  });

  test("a gateway that never answers gives up after 8 s", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const page = await connectedPage();
    gateway.failNext({ path: "/v1/models" }, { hang: true });
    const before = checks();
    const check = page.checkLink();
    await vi.waitFor(() => expect(checks()).toBe(before + 1), { interval: 5 });
    expect(page.getAssistant().link).toEqual({ s: "checking" });
    await vi.advanceTimersByTimeAsync(8_000);
    await check;
    expect(page.getAssistant().link).toEqual({
      s: "failed",
      why: "网关没有回应：确认 Tailscale 已连接，OpenClaw 那台机器开着",
    });
  });

  test("a good check is trusted for 45 s unless forced; saving forgets it", async () => {
    const page = await connectedPage();
    const before = checks();
    await page.checkLink();
    expect(page.getAssistant().link).toEqual({ s: "ok" });
    await page.checkLink();
    expect(checks()).toBe(before + 1);
    await page.checkLink(true);
    expect(checks()).toBe(before + 2);
    await page.saveGatewayConfig({ url: gateway.url, token: gateway.token, agent: "" });
    expect(page.getAssistant().link).toEqual({ s: "unknown" });
    await page.checkLink();
    expect(checks()).toBe(before + 3);
  });

  test("a check that was begun under older settings reports nothing", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const page = await connectedPage();
    gateway.failNext({ path: "/v1/models" }, { hang: true });
    const check = page.checkLink();
    await vi.waitFor(() => expect(page.getAssistant().link.s).toBe("checking"), { interval: 5 });
    await page.saveGatewayConfig({ url: gateway.url, token: gateway.token, agent: "" });
    await vi.advanceTimersByTimeAsync(8_000);
    await check;
    expect(page.getAssistant().link).toEqual({ s: "unknown" });
  });
});

describe("sendMessage", () => {
  test("streams the reply piece by piece and sends what the gateway expects", async () => {
    const page = await connectedPage();
    const live = gateway.streamNext();
    const seen: string[] = [];
    page.subscribeAssistant(() => {
      const last = page.getAssistant().messages.at(-1);
      if (last && seen.at(-1) !== last.text) seen.push(last.text);
    });
    const sending = page.sendMessage("  帮我排一下明天 ");
    await live.reached;
    expect(page.getAssistant().sending).toBe(true);
    live.send("好的");
    await until(() => page.getAssistant().messages.at(-1)?.text === "好的");
    // A streaming reply is stored on a timer, not for every piece.
    expect(page.stored().messages.at(-1).text).toBe("");
    await until(() => page.stored().messages.at(-1).text === "好的");
    live.send("，明天");
    live.end();
    await sending;

    expect(seen).toEqual(["", "好的", "好的，明天"]);
    expect(localStorage.getItem(key)).not.toContain(gateway.token);
    const state = page.getAssistant();
    expect(state.sending).toBe(false);
    expect(state.link).toEqual({ s: "ok" });
    expect(state.messages.map((m) => [m.role, m.text])).toEqual([
      ["user", "帮我排一下明天"],
      ["assistant", "好的，明天"],
    ]);
    const request = gateway.requests({ path: "/v1/chat/completions" }).at(-1)!;
    expect(request.headers).toMatchObject({
      authorization: `Bearer ${gateway.token}`,
      "content-type": "application/json",
      accept: "text/event-stream",
    });
    const body = JSON.parse(request.body);
    expect(body).toMatchObject({ model: "openclaw/default", stream: true, user: "tavrel:c1" });
    expect(body.messages).toHaveLength(2);
    expect(body.messages[0].role).toBe("system");
    expect(body.messages[0].content).toContain("tavrel-planner");
    expect(body.messages[1]).toEqual({ role: "user", content: "帮我排一下明天" });
  });

  test("two sends within 45 s make one models check; a failed link is tried before every send", async () => {
    const page = await connectedPage();
    const before = checks();
    await page.sendMessage("一");
    await page.sendMessage("二");
    expect(checks()).toBe(before + 1);

    const down = await connectedPage();
    gateway.failNext({ path: "/v1/models" }, { status: 500, body: "" });
    gateway.failNext({ path: "/v1/models" }, { status: 500, body: "" });
    const chatsBefore = chats();
    const checksBefore = checks();
    await down.sendMessage("一");
    await down.sendMessage("二");
    expect(checks()).toBe(checksBefore + 2);
    expect(chats()).toBe(chatsBefore);
    const last = down.getAssistant().messages.at(-1);
    expect(last).toMatchObject({ role: "assistant", text: "OpenClaw 返回 500", error: true });
  });

  test.each([
    [
      "an error event",
      { events: ['data: {"error":{"message":"技能出错了"}}\n'] },
      "技能出错了",
      "ok",
    ],
    ["no content", { raw: "data: [DONE]\n\n" }, "（OpenClaw 没有回复内容）", "ok"],
    ["a refused chat", { status: 429, body: "" }, "请求太频繁，稍后再试", "ok"],
    [
      "an archived conversation",
      { status: 409, body: "" },
      "这个对话在 OpenClaw 里已归档：点「新对话」重新开始",
      "ok",
    ],
  ])("a reply with %s", async (_name, answer, text, link) => {
    const page = await connectedPage();
    await page.checkLink();
    gateway.failNext({ path: "/v1/chat/completions" }, answer);
    await page.sendMessage("hi");
    const reply = page.getAssistant().messages.at(-1)!;
    expect(reply.text).toBe(text);
    expect(reply.error).toBe(text.startsWith("（") ? undefined : true);
    expect(page.getAssistant().link.s).toBe(link);
  });

  test.each([
    [
      "cut by length",
      { finishReason: "length" },
      "好的，我看看明天的安排。\n（回复到了长度上限，后面被截断了）",
    ],
    [
      "cut by the filter",
      { finishReason: "content_filter" },
      "好的，我看看明天的安排。\n（回复被内容过滤拦下，没有说完）",
    ],
    ["a refusal", { refusal: true }, "好的，我看看明天的安排。"],
  ])("a reply %s shows as the gateway sent it", async (_name, options, text) => {
    const page = await connectedPage();
    gateway.setReply(["好的", "，我看看明天的安排。"], options);
    await page.sendMessage("hi");
    const reply = page.getAssistant().messages.at(-1)!;
    expect(reply).toEqual({ role: "assistant", text, at: reply.at });
    expect(page.stored().messages.at(-1).text).toBe(text);
  });

  test("an agent the gateway does not list is named in the failure", async () => {
    const page = await connectedPage();
    await page.saveGatewayConfig({
      url: gateway.url,
      token: gateway.token,
      agent: "openclaw/coch",
    });
    await page.sendMessage("hi");
    const reply = page.getAssistant().messages.at(-1)!;
    expect(reply).toMatchObject({
      text: "网关找不到智能体「openclaw/coch」：检查“智能体”一栏的名字",
      error: true,
    });
    expect(page.getAssistant().link.s).toBe("ok");
  });

  test("a connection cut mid-reply fails the link too", async () => {
    const page = await connectedPage();
    await page.checkLink();
    gateway.failNext({ path: "/v1/chat/completions" }, { reset: true });
    await page.sendMessage("hi");
    const reply = page.getAssistant().messages.at(-1)!;
    expect(reply.error).toBe(true);
    expect(reply.text).toMatch(/^(连不上 OpenClaw：|网关没有回应)/);
    expect(page.getAssistant().link).toEqual({ s: "failed", why: reply.text });
  });

  test("a stop after two pieces keeps them, adds the stop line, offers no retry", async () => {
    const page = await connectedPage({ syncConnected: true });
    const live = gateway.streamNext();
    const sending = page.sendMessage("长一点");
    await live.reached;
    live.send("第一段");
    live.send("第二段");
    await until(() => page.getAssistant().messages.at(-1)?.text === "第一段第二段");
    page.stopReply();
    await sending;
    const reply = page.getAssistant().messages.at(-1)!;
    expect(reply).toEqual({ role: "assistant", text: "第一段第二段\n（已停止）", at: reply.at });
    await until(() => live.closed());
    const count = page.getAssistant().messages.length;
    page.retryLast();
    expect(page.getAssistant().messages).toHaveLength(count);
    expect(page.syncNow).toHaveBeenCalledTimes(1);
  });

  test("an endless fast reply is stored about once a second and cut off with a note", async () => {
    const page = await connectedPage();
    const piece = "长".repeat(200);
    gateway.failNext({ path: "/v1/chat/completions" }, { endless: { piece, delayMs: 2 } });
    const writes: number[] = [];
    const original = Storage.prototype.setItem;
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(function (
      this: Storage,
      name: string,
      value: string,
    ) {
      if (name === key) writes.push(Date.now());
      original.call(this, name, value);
    });
    try {
      const started = Date.now();
      await page.sendMessage("讲个很长的故事");
      const took = Date.now() - started;
      const reply = page.getAssistant().messages.at(-1)!;
      expect(reply.error).toBeUndefined();
      expect(reply.text).toBe(`${piece.repeat(500)}\n${page.tooLongText}`);
      expect(page.getAssistant().sending).toBe(false);
      // Sending, the end of the reply and "sending" cleared, plus at most one a second between.
      expect(writes.length).toBeLessThanOrEqual(4 + Math.ceil(took / page.streamStoreMs));
    } finally {
      setItem.mockRestore();
    }
    expect(page.stored().messages.at(-1).text).toBe(page.getAssistant().messages.at(-1)!.text);
  });

  test("a stream line that never ends fails the reply with its text and lets go", async () => {
    const page = await connectedPage();
    gateway.failNext(
      { path: "/v1/chat/completions" },
      { endless: { piece: "长".repeat(16_384), delayMs: 1, oneLine: true } },
    );
    await page.sendMessage("讲个很长的故事");
    const reply = page.getAssistant().messages.at(-1)!;
    expect(reply).toMatchObject({ text: lineTooLongText, error: true });
    expect(page.getAssistant().sending).toBe(false);
  });

  test("a stop before anything arrived reads only the stop line", async () => {
    const page = await connectedPage();
    const live = gateway.streamNext();
    const sending = page.sendMessage("x");
    await live.reached;
    page.stopReply();
    await sending;
    expect(page.getAssistant().messages.at(-1)?.text).toBe("（已停止）");
  });

  test("retry removes the failed pair and sends the text again", async () => {
    const page = await connectedPage();
    await page.checkLink();
    gateway.failNext({ path: "/v1/chat/completions" }, { status: 500, body: "" });
    await page.sendMessage("再来");
    expect(page.getAssistant().messages).toHaveLength(2);
    page.retryLast();
    await until(() => !page.getAssistant().sending);
    expect(page.getAssistant().messages.map((m) => m.text)).toEqual([
      "再来",
      "好的，我看看明天的安排。",
    ]);
  });

  test("sync runs after every reply while connected, and not otherwise", async () => {
    const synced = await connectedPage({ syncConnected: true });
    await synced.sendMessage("好");
    gateway.failNext({ path: "/v1/chat/completions" }, { status: 500, body: "" });
    await synced.sendMessage("坏");
    expect(synced.syncNow).toHaveBeenCalledTimes(2);

    const alone = await connectedPage();
    await alone.sendMessage("好");
    expect(alone.syncNow).not.toHaveBeenCalled();
  });

  test("does nothing without a config, with only spaces, or while a reply runs", async () => {
    const none = await openPage();
    await none.sendMessage("hi");
    expect(none.getAssistant().messages).toEqual([]);

    const page = await connectedPage();
    await page.sendMessage("   ");
    expect(page.getAssistant().messages).toEqual([]);
    const live = gateway.streamNext();
    const first = page.sendMessage("one");
    await page.sendMessage("two");
    page.newConversation();
    expect(page.getAssistant().conversation).toBe("c1");
    await live.reached;
    live.end();
    await first;
    expect(page.getAssistant().messages.map((m) => m.text)).toEqual([
      "one",
      "（OpenClaw 没有回复内容）",
    ]);
    page.newConversation();
    expect(page.getAssistant().messages).toEqual([]);
    expect(page.getAssistant().conversation).not.toBe("c1");
  });
});
