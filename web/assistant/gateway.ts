// Talking to the user's OpenClaw gateway: addresses and link codes, the requests, the event
// stream of a chat reply, and the Chinese texts every failure ends up as.
import { errorText } from "../planner";
import { hostFetch } from "../shell/hostFetch";
import { hostErrorText } from "../shell/hostErrors";

/** The connection settings of the gateway. `token` is a secret: never stored in clear or shown. */
export interface GatewayConfig {
  url: string;
  token: string;
  agent: string;
}

export const linkCodePrefix = "tavrel-openclaw:1:";
export const defaultAgent = "openclaw/default";

/** A failure whose text is already one of the assistant's own; it passes the text rules unchanged. */
export class GatewayError extends Error {
  override name = "GatewayError";
}

/** Trims, drops trailing slashes, puts https:// before a bare host, drops one trailing "/v1". */
export function normalizeGatewayUrl(text: string): string {
  let url = text.trim().replace(/\/+$/, "");
  if (url !== "" && !/^https?:\/\//i.test(url)) url = `https://${url}`;
  // What stood before "/v1" may end in slashes of its own ("https://h//v1").
  return url.endsWith("/v1") ? url.slice(0, -3).replace(/\/+$/, "") : url;
}

function isText(value: unknown): value is string {
  return typeof value === "string";
}

/** Reads a pasted link code; null when the text is not one (an ordinary address) or is damaged. */
export function parseLinkCode(text: string): GatewayConfig | null {
  const trimmed = text.trim();
  if (!trimmed.startsWith(linkCodePrefix)) return null;
  let value: unknown;
  try {
    let body = trimmed.slice(linkCodePrefix.length).replace(/-/g, "+").replace(/_/g, "/");
    body += "=".repeat((4 - (body.length % 4)) % 4);
    const raw = atob(body);
    const bytes = Uint8Array.from(raw, (c) => c.charCodeAt(0));
    value = JSON.parse(new TextDecoder().decode(bytes));
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null) return null;
  const { url, token, agent } = value as Record<string, unknown>;
  if (!isText(url) || !isText(token) || url === "" || token === "") return null;
  return { url, token, agent: isText(agent) && agent !== "" ? agent : defaultAgent };
}

/** The "error" object of an OpenAI-style error body or stream event, when it has one. */
function errorObject(value: unknown): { message?: unknown; code?: unknown; type?: unknown } | null {
  const error = (value as { error?: unknown } | null)?.error;
  return typeof error === "object" && error !== null ? error : null;
}

function parsedErrorObject(body: string) {
  try {
    return errorObject(JSON.parse(body));
  } catch {
    return null;
  }
}

/** The text of an error the gateway names by its code, or null for the others. */
function codedErrorText(
  error: { code?: unknown; type?: unknown } | null,
  agent: string,
): string | null {
  if (error?.code === "model_not_found") {
    return `网关找不到智能体「${agent || defaultAgent}」：检查“智能体”一栏的名字`;
  }
  if (error?.code === "insufficient_quota" || error?.type === "insufficient_quota") {
    return "网关的额度已经用完：在 OpenClaw 那边检查账户的额度";
  }
  return null;
}

/** The text of a gateway answer that is not a success; `agent` is the one the call asked for. */
export function gatewayStatusText(status: number, body: string, agent = defaultAgent): string {
  const error = parsedErrorObject(body);
  const coded = codedErrorText(error, agent);
  if (coded !== null) return coded;
  switch (status) {
    case 401:
    case 403:
      return "OpenClaw 拒绝了令牌：检查网关令牌是否正确";
    case 404:
    case 405:
      return "网关没有开启聊天接口：在 OpenClaw 配置里打开 gateway.http.endpoints.chatCompletions.enabled";
    case 409:
      return "这个对话在 OpenClaw 里已归档：点「新对话」重新开始";
    case 429:
      return "请求太频繁，稍后再试";
    default: {
      // An error body says what went wrong in its message; the rest of it is noise.
      const message = error && isText(error.message) && error.message !== "" ? error.message : body;
      return `OpenClaw 返回 ${status}${message !== "" ? `：${message.slice(0, 160)}` : ""}`;
    }
  }
}

const noAnswerText = "网关没有回应：确认 Tailscale 已连接，OpenClaw 那台机器开着";
/** Where Tailscale gives machines their https addresses. */
export const tailscaleAddressPattern = "https://*.ts.net";

function isAbort(failure: unknown): boolean {
  const name = (failure as { name?: unknown } | null)?.name;
  return name === "AbortError" || name === "TimeoutError";
}

/** The text a failure is shown as; a text these rules made comes out unchanged. */
export function gatewayErrorText(failure: unknown): string {
  const message = errorText(failure, { anyObject: true, skipEmpty: true });
  if (failure instanceof GatewayError || /OpenClaw|网关|令牌|对话|请求太频繁/.test(message)) {
    return message;
  }
  if (isAbort(failure)) return noAnswerText;
  if (/dns|resolve|not known|enotfound|name/i.test(message)) {
    return "找不到网关地址：先打开 Tailscale，再看地址有没有写错";
  }
  if (/timed? ?out|refused|unreachable|connect/i.test(message)) return noAnswerText;
  if (/certificate|tls|ssl/i.test(message)) {
    return `安全连接失败：检查网关地址（Tailscale 的 ${tailscaleAddressPattern}）`;
  }
  return `连不上 OpenClaw：${hostErrorText(message)}（检查网关地址和网络 / Tailscale）`;
}

/**
 * Inside the host, gateway calls go through the shell's HTTP service (a page fetch from the
 * page's own origin could not reach a gateway that answers no CORS); elsewhere the page's fetch.
 */
export function gatewayFetch(input: string, init?: RequestInit): Promise<Response> {
  return hostFetch(input, init);
}

async function bodyText(response: Response): Promise<string> {
  try {
    return await response.text();
  } catch {
    return "";
  }
}

/** Fails a call whose answer is not a success, with the status's own text. */
export async function failedAnswer(response: Response, agent?: string): Promise<GatewayError> {
  return new GatewayError(gatewayStatusText(response.status, await bodyText(response), agent));
}

export const modelsCheckTimeoutMs = 8_000;

/** The models the gateway lists; fails with a text after 8 s or when the gateway refuses. */
export async function listModels(config: GatewayConfig): Promise<string[]> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), modelsCheckTimeoutMs);
  try {
    const response = await gatewayFetch(`${normalizeGatewayUrl(config.url)}/v1/models`, {
      method: "GET",
      headers: { Authorization: `Bearer ${config.token.trim()}` },
      signal: abort.signal,
    });
    if (!response.ok) throw await failedAnswer(response, config.agent);
    let answer: unknown;
    try {
      answer = await response.json();
    } catch (failure) {
      // A body cut off by the timer is no answer; one that is just not JSON lists nothing.
      if (abort.signal.aborted) throw failure;
      return [];
    }
    const data = (answer as { data?: unknown } | null)?.data;
    if (!Array.isArray(data)) return [];
    return data.map((model) => (model as { id?: unknown } | null)?.id).filter(isText);
  } catch (failure) {
    if (failure instanceof GatewayError) throw failure;
    throw new Error(gatewayErrorText(failure));
  } finally {
    clearTimeout(timer);
  }
}

/** The body of a chat request for one user message. */
export function chatRequestBody(config: GatewayConfig, conversation: string, text: string) {
  return {
    model: config.agent || defaultAgent,
    stream: true,
    user: `tavrel:${conversation}`,
    messages: [
      { role: "system", content: systemPrompt() },
      { role: "user", content: text },
    ],
  };
}

/** The longest line of a reply's event stream, in characters (1 MiB of ASCII). */
export const streamLineLimit = 1_048_576;
export const lineTooLongText = "OpenClaw 发来的一行回复超过 1 MB 还没有结束，已停止接收";

/** Why a reply ended before it was complete: the model's length limit or a content filter. */
export type ReplyCut = "length" | "content_filter";

/** The short note put under a reply that was cut. */
export const cutNotes: Record<ReplyCut, string> = {
  length: "（回复到了长度上限，后面被截断了）",
  content_filter: "（回复被内容过滤拦下，没有说完）",
};

/**
 * Reads the pieces of a streamed chat reply from the bytes as they arrive: complete lines only,
 * characters split between chunks wait for the next one. `push` returns the text pieces the
 * chunk completed (a refusal is the reply's text too), and throws a `GatewayError` when the
 * stream reports an error. `cut()` tells whether a finish reason said the reply was cut.
 */
export function chatStreamParser(agent = defaultAgent): {
  push(chunk: Uint8Array): string[];
  cut(): ReplyCut | null;
} {
  const decoder = new TextDecoder();
  let buffer = "";
  let cut: ReplyCut | null = null;
  return {
    push(chunk) {
      // Only the new text can hold the next line break: the rest was searched before.
      let from = buffer.length;
      buffer += decoder.decode(chunk, { stream: true });
      const pieces: string[] = [];
      let end: number;
      while ((end = buffer.indexOf("\n", from)) >= 0) {
        const line = buffer.slice(0, end).trim();
        buffer = buffer.slice(end + 1);
        from = 0;
        if (!line.startsWith("data:")) continue;
        const data = line.slice(5).trim();
        if (data === "[DONE]") continue;
        let event: unknown;
        try {
          event = JSON.parse(data);
        } catch {
          continue;
        }
        if (typeof event !== "object" || event === null) continue;
        const { error, choices } = event as { error?: unknown; choices?: unknown };
        if (error) {
          const message = errorObject(event)?.message;
          throw new GatewayError(
            codedErrorText(errorObject(event), agent) ??
              (isText(message) && message !== "" ? message : "OpenClaw 运行出错"),
          );
        }
        const choice = Array.isArray(choices)
          ? (choices[0] as {
              delta?: { content?: unknown; refusal?: unknown };
              finish_reason?: unknown;
            } | null)
          : undefined;
        for (const text of [choice?.delta?.content, choice?.delta?.refusal]) {
          if (isText(text) && text !== "") pieces.push(text);
        }
        const reason = choice?.finish_reason;
        if (reason === "length" || reason === "content_filter") cut = reason;
      }
      // A line that never ends would be kept, and searched, without end.
      if (buffer.length > streamLineLimit) throw new GatewayError(lineTooLongText);
      return pieces;
    },
    cut: () => cut,
  };
}

/**
 * Hands every text piece of a reply body to `onPiece` as it arrives; resolves at its end with
 * whether the reply was cut.
 */
export async function readChatStream(
  body: ReadableStream<Uint8Array>,
  onPiece: (piece: string) => void,
  agent?: string,
): Promise<ReplyCut | null> {
  const parser = chatStreamParser(agent);
  const reader = body.getReader();
  let finished = false;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      for (const piece of parser.push(value)) onPiece(piece);
    }
    finished = true;
    return parser.cut();
  } finally {
    // A reply that ended early (an error event) lets go of its connection.
    if (!finished) void reader.cancel().catch(() => undefined);
  }
}

const pad = (n: number) => String(n).padStart(2, "0");

/** The system prompt for the local time `now`. */
export function systemPrompt(now: Date = new Date()): string {
  const date = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  const day = "日一二三四五六"[now.getDay()];
  const time = `${pad(now.getHours())}:${pad(now.getMinutes())}`;
  return [
    "你在Tavrel（Tavrel）app 的聊天浮窗里和用户对话，回答简短，用中文。",
    `现在是 ${date} 周${day} ${time}（用户本地时间）。`,
    "查看和修改日程用 tavrel-planner 技能：时间一律用它的 suggest 找；按技能里的规则先确认再写入；写完用一两句话说明改了什么。",
  ].join("\n");
}
