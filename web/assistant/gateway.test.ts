import { describe, expect, test } from "vitest";
import {
  chatStreamParser,
  cutNotes,
  GatewayError,
  gatewayErrorText,
  lineTooLongText,
  streamLineLimit,
  gatewayStatusText,
  normalizeGatewayUrl,
  parseLinkCode,
  systemPrompt,
} from "./gateway";

function linkCode(value: unknown, { padded = false } = {}): string {
  const bytes = new TextEncoder().encode(JSON.stringify(value));
  let base64 = btoa(String.fromCharCode(...bytes))
    .replace(/\+/g, "-")
    .replace(/\//g, "_");
  if (!padded) base64 = base64.replace(/=+$/, "");
  return `tavrel-openclaw:1:${base64}`;
}

describe("normalizeGatewayUrl", () => {
  test.each([
    ["mac.tail1234.ts.net", "https://mac.tail1234.ts.net"],
    ["  https://mac.tail1234.ts.net/v1/  ", "https://mac.tail1234.ts.net"],
    ["http://192.168.1.5:18789///", "http://192.168.1.5:18789"],
    ["HTTPS://Gateway.example", "HTTPS://Gateway.example"],
    ["https://gw.example/api/v1", "https://gw.example/api"],
    ["https://gw.example/V1", "https://gw.example/V1"],
    ["https://gw.example/v1/v1", "https://gw.example/v1"],
    ["https://gw.example/v10", "https://gw.example/v10"],
    ["https://h//v1", "https://h"],
    ["https://h/api//v1/", "https://h/api"],
    ["", ""],
    ["   /", ""],
  ])("%j → %j", (input, expected) => {
    expect(normalizeGatewayUrl(input)).toBe(expected);
  });
});

describe("parseLinkCode", () => {
  const full = { url: "https://mac.tail1234.ts.net", token: "tök+/en", agent: "openclaw/coach" };

  test("reads a code with surrounding spaces, padded or not", () => {
    expect(parseLinkCode(`  ${linkCode(full)}\n`)).toEqual(full);
    expect(parseLinkCode(linkCode(full, { padded: true }))).toEqual(full);
  });

  test("a code whose JSON needs the url-safe alphabet is read", () => {
    // "???" and ">>>" encode to "/" and "+" in plain base64.
    const value = { url: "https://h/???", token: ">>>", agent: "a" };
    const code = linkCode(value);
    expect(code).toMatch(/[-_]/);
    expect(parseLinkCode(code)).toEqual(value);
  });

  test.each([
    ["no agent", { url: "u", token: "t" }, { url: "u", token: "t", agent: "openclaw/default" }],
    [
      "an empty agent",
      { url: "u", token: "t", agent: "" },
      { url: "u", token: "t", agent: "openclaw/default" },
    ],
    [
      "an agent that is no text",
      { url: "u", token: "t", agent: 3 },
      { url: "u", token: "t", agent: "openclaw/default" },
    ],
    ["an empty url", { url: "", token: "t" }, null],
    ["an empty token", { url: "u", token: "" }, null],
    ["a token that is no text", { url: "u", token: 42 }, null],
    ["a list", ["u", "t"], null],
  ])("%s", (_name, value, expected) => {
    expect(parseLinkCode(linkCode(value))).toEqual(expected);
  });

  test.each([
    ["an ordinary address", "https://mac.tail1234.ts.net"],
    ["another version", "tavrel-openclaw:2:e30"],
    ["bad base64", "tavrel-openclaw:1:***"],
    ["bad JSON", `tavrel-openclaw:1:${btoa("{url:")}`],
    ["nothing after the prefix", "tavrel-openclaw:1:"],
  ])("%s gives none", (_name, text) => {
    expect(parseLinkCode(text)).toBeNull();
  });
});

describe("gatewayStatusText", () => {
  const long = "错".repeat(200);
  test.each([
    [401, "", "OpenClaw 拒绝了令牌：检查网关令牌是否正确"],
    [403, "x", "OpenClaw 拒绝了令牌：检查网关令牌是否正确"],
    [
      404,
      "",
      "网关没有开启聊天接口：在 OpenClaw 配置里打开 gateway.http.endpoints.chatCompletions.enabled",
    ],
    [
      405,
      "",
      "网关没有开启聊天接口：在 OpenClaw 配置里打开 gateway.http.endpoints.chatCompletions.enabled",
    ],
    [409, "", "这个对话在 OpenClaw 里已归档：点「新对话」重新开始"],
    [429, "slow down", "请求太频繁，稍后再试"],
    [502, "", "OpenClaw 返回 502"],
    [500, long, `OpenClaw 返回 500：${"错".repeat(160)}`],
  ])("%i", (status, body, expected) => {
    expect(gatewayStatusText(status, body)).toBe(expected);
  });

  // Error bodies as OpenAI's API answers them (openai/openai-openapi, the "Error" schema:
  // {"error": {"message", "type", "param", "code"}}; the codes from its "Error codes" guide).
  const errorBody = (message: string, type: string, code: string | null) =>
    JSON.stringify({ error: { message, type, param: null, code } });
  test.each([
    [
      "a mistyped agent",
      404,
      errorBody(
        "The model `openclaw/coch` does not exist or you do not have access to it.",
        "invalid_request_error",
        "model_not_found",
      ),
      "网关找不到智能体「openclaw/coch」：检查“智能体”一栏的名字",
    ],
    [
      "a used-up quota",
      429,
      errorBody(
        "You exceeded your current quota, please check your plan and billing details.",
        "insufficient_quota",
        "insufficient_quota",
      ),
      "网关的额度已经用完：在 OpenClaw 那边检查账户的额度",
    ],
    [
      "too many requests",
      429,
      errorBody(
        "Rate limit reached for requests per min. Please try again in 20s.",
        "requests",
        "rate_limit_exceeded",
      ),
      "请求太频繁，稍后再试",
    ],
    [
      "a wrong key",
      401,
      errorBody("Incorrect API key provided.", "invalid_request_error", "invalid_api_key"),
      "OpenClaw 拒绝了令牌：检查网关令牌是否正确",
    ],
    [
      "a server error, by its message",
      500,
      errorBody(`The server had an error ${"x".repeat(200)}`, "server_error", null),
      `OpenClaw 返回 500：The server had an error ${"x".repeat(160 - 24)}`,
    ],
    [
      "a body that is JSON without an error",
      502,
      '{"detail":"bad gateway"}',
      'OpenClaw 返回 502：{"detail":"bad gateway"}',
    ],
  ])("%s", (_name, status, body, expected) => {
    expect(gatewayStatusText(status, body, "openclaw/coch")).toBe(expected);
    // Each passes the failure rules unchanged.
    expect(gatewayErrorText(new Error(expected))).toBe(expected);
  });
});

describe("gatewayErrorText", () => {
  const noAnswer = "网关没有回应：确认 Tailscale 已连接，OpenClaw 那台机器开着";
  const notFound = "找不到网关地址：先打开 Tailscale，再看地址有没有写错";
  test.each([
    ["a gateway error", new GatewayError("anything at all"), "anything at all"],
    ["one of its own texts", new Error("请求太频繁，稍后再试"), "请求太频繁，稍后再试"],
    ["an abort", new DOMException("The operation was aborted.", "AbortError"), noAnswer],
    ["a lookup failure", new TypeError("getaddrinfo ENOTFOUND mac.ts.net"), notFound],
    ["an unknown name", new Error("Name or service not known"), notFound],
    ["name and connect together", new Error("could not connect: bad host name"), notFound],
    ["a refusal", new TypeError("connect ECONNREFUSED 127.0.0.1:9"), noAnswer],
    ["a time-out", new Error("Operation Timed Out"), noAnswer],
    ["a time out", new Error("time out"), noAnswer],
    ["no route", new Error("Network is unreachable"), noAnswer],
    ["a connection loss", new Error("Connection reset by peer"), noAnswer],
    [
      "a bad certificate",
      new Error("SSL certificate problem"),
      "安全连接失败：检查网关地址（Tailscale 的 https://*.ts.net）",
    ],
    [
      "anything else",
      new TypeError("Failed to fetch"),
      "连不上 OpenClaw：Failed to fetch（检查网关地址和网络 / Tailscale）",
    ],
    ["a bare value", "weird", "连不上 OpenClaw：weird（检查网关地址和网络 / Tailscale）"],
    [
      "the host's address check",
      new Error("not a valid address"),
      "连不上 OpenClaw：地址格式不对（检查网关地址和网络 / Tailscale）",
    ],
  ])("%s", (_name, failure, expected) => {
    expect(gatewayErrorText(failure)).toBe(expected);
  });

  test("a text made by the rules passes through them again unchanged", () => {
    for (const failure of [new TypeError("Failed to fetch"), new Error("ssl"), new Error("dns")]) {
      const once = gatewayErrorText(failure);
      expect(gatewayErrorText(new Error(once))).toBe(once);
    }
  });
});

describe("chatStreamParser", () => {
  const stream =
    ": comment\n" +
    'data: {"choices":[{"delta":{"role":"assistant"}}]}\n\n' +
    'data: {"choices":[{"delta":{"content":"好的，"}}]}\r\n\r\n' +
    "data: not json\n" +
    "event: ping\n" +
    'data:{"choices":[{"delta":{"content":"明天 9 点😀"}}]}\n\n' +
    'data: {"choices":[]}\n' +
    "data: [DONE]\n\n" +
    'data: {"choices":[{"delta":{"content":"之后"}}]}\n' +
    'data: {"choices":[{"delta":{"content":"没有换行"}}]}';

  test("reads the same pieces however the bytes are split", () => {
    const bytes = new TextEncoder().encode(stream);
    const expected = ["好的，", "明天 9 点😀", "之后"];
    for (let cut = 0; cut <= bytes.length; cut++) {
      const parser = chatStreamParser();
      const pieces = [...parser.push(bytes.slice(0, cut)), ...parser.push(bytes.slice(cut))];
      expect(pieces).toEqual(expected);
    }
    const parser = chatStreamParser();
    expect([...bytes].flatMap((byte) => parser.push(Uint8Array.of(byte)))).toEqual(expected);
  });

  test.each([
    ['{"error":{"message":"agent crashed"}}', "agent crashed"],
    ['{"error":{"code":1}}', "OpenClaw 运行出错"],
    ['{"error":true}', "OpenClaw 运行出错"],
  ])("an error event %s fails with a gateway error", (event, text) => {
    const push = () => chatStreamParser().push(new TextEncoder().encode(`data: ${event}\n`));
    expect(push).toThrow(GatewayError);
    expect(push).toThrow(text);
  });

  // Chunks as the description's "CreateChatCompletionStreamResponse" example gives them.
  const chunk = (delta: object, finishReason: string | null = null) =>
    `data: ${JSON.stringify({
      id: "chatcmpl-123",
      object: "chat.completion.chunk",
      created: 1694268190,
      model: "gpt-4o-mini",
      system_fingerprint: "fp_44709d6fcb",
      choices: [{ index: 0, delta, logprobs: null, finish_reason: finishReason }],
    })}\n\n`;
  test.each([
    ["stop", [chunk({ content: "好" }), chunk({}, "stop")], ["好"], null],
    ["length", [chunk({ content: "好" }), chunk({}, "length")], ["好"], "length"],
    ["content_filter", [chunk({ content: "好" }, "content_filter")], ["好"], "content_filter"],
    [
      "a refusal",
      [
        chunk({ role: "assistant", content: null, refusal: "" }),
        chunk({ refusal: "这个我不能帮你" }),
      ],
      ["这个我不能帮你"],
      null,
    ],
  ])("finish reason %s", (_name, lines, pieces, cut) => {
    const parser = chatStreamParser();
    expect(lines.flatMap((line) => parser.push(new TextEncoder().encode(line)))).toEqual(pieces);
    expect(parser.cut()).toBe(cut);
  });

  test("the cut notes are short lines of their own", () => {
    for (const note of Object.values(cutNotes)) expect(note).toMatch(/^（.{4,20}）$/);
  });

  test.each([
    [
      '{"error":{"message":"quota","type":"insufficient_quota","code":"insufficient_quota"}}',
      "网关的额度已经用完：在 OpenClaw 那边检查账户的额度",
    ],
    [
      '{"error":{"message":"no such model","code":"model_not_found"}}',
      "网关找不到智能体「openclaw/x」：检查“智能体”一栏的名字",
    ],
  ])("an error event with a known code %s gets its text", (event, text) => {
    const push = () =>
      chatStreamParser("openclaw/x").push(new TextEncoder().encode(`data: ${event}\n`));
    expect(push).toThrow(text);
  });

  test("a line is kept up to 1 MiB and a longer one that never ends fails the reply", () => {
    const encode = (text: string) => new TextEncoder().encode(text);
    const head = 'data: {"choices":[{"delta":{"content":"';
    const tail = '"}}]}\n';
    // An unfinished line of exactly the bound waits for its end; one character more fails.
    const fits = chatStreamParser();
    const body = "x".repeat(streamLineLimit - head.length);
    expect(fits.push(encode(head + body))).toEqual([]);
    expect(fits.push(encode(tail))).toEqual([body]);
    expect(() => chatStreamParser().push(encode(head + body + "x"))).toThrow(lineTooLongText);
    // One character more, without an end, and the reply ends with the error.
    const endless = chatStreamParser();
    const piece = encode("长".repeat(16_384));
    expect(endless.push(encode(head))).toEqual([]);
    let pushed = head.length;
    let failure: unknown = null;
    while (failure === null && pushed < 4 * streamLineLimit) {
      try {
        endless.push(piece);
        pushed += 16_384;
      } catch (error) {
        failure = error;
      }
    }
    expect(failure).toBeInstanceOf(GatewayError);
    expect((failure as Error).message).toBe(lineTooLongText);
    expect(pushed).toBeLessThanOrEqual(streamLineLimit);
  });

  test("an error member that is false by value is no error", () => {
    const line = 'data: {"error":null,"choices":[{"delta":{"content":"x"}}]}\n';
    expect(chatStreamParser().push(new TextEncoder().encode(line))).toEqual(["x"]);
  });
});

test("systemPrompt: three lines with the local date, weekday and time", () => {
  const prompt = systemPrompt(new Date(2025, 2, 9, 7, 5));
  expect(prompt.split("\n")).toEqual([
    "你在Tavrel（Tavrel）app 的聊天浮窗里和用户对话，回答简短，用中文。",
    "现在是 2025-03-09 周日 07:05（用户本地时间）。",
    "查看和修改日程用 tavrel-planner 技能：时间一律用它的 suggest 找；按技能里的规则先确认再写入；写完用一两句话说明改了什么。",
  ]);
});
