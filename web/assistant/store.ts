// The assistant store: gateway settings, the conversation and the link state, one value for the
// page, with the actions the panel calls. The gateway token lives in protected storage only.
import { useSyncExternalStore } from "react";
import { keyStorage, storageKeys } from "../planner";
import { deleteSecret, getSecret, secretNames, setSecret } from "../shell/secrets";
import { isSyncConnected, syncNow } from "../sync/engine";
import {
  chatRequestBody,
  defaultAgent,
  failedAnswer,
  gatewayErrorText,
  GatewayError,
  gatewayFetch,
  listModels,
  normalizeGatewayUrl,
  readChatStream,
  type GatewayConfig,
} from "./gateway";

export interface ChatMessage {
  role: "user" | "assistant";
  text: string;
  at: number;
  error?: true;
}

export type LinkState =
  { s: "unknown" } | { s: "checking" } | { s: "ok" } | { s: "failed"; why: string };

export interface AssistantState {
  config: GatewayConfig | null;
  conversation: string;
  messages: ChatMessage[];
  sending: boolean;
  open: boolean;
  link: LinkState;
  agents: string[];
}

export const assistantKey = storageKeys.assistant;
export const storedMessageLimit = 60;
/** A good check or reply this recent spares the next send its own check. */
export const freshLinkMs = 45_000;

export const noReplyText = "（OpenClaw 没有回复内容）";
export const stoppedText = "（已停止）";

export function newConversationId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
}

function readStorage(): string | null {
  return keyStorage.read(assistantKey);
}

function writeStorage(text: string): void {
  keyStorage.write(assistantKey, text);
}

function readMessage(value: unknown): ChatMessage | null {
  if (typeof value !== "object" || value === null) return null;
  const { role, text, at, error } = value as Record<string, unknown>;
  if ((role !== "user" && role !== "assistant") || typeof text !== "string") return null;
  const message: ChatMessage = { role, text, at: typeof at === "number" ? at : 0 };
  if (error === true) message.error = true;
  return message;
}

interface Loaded {
  config: GatewayConfig | null;
  conversation: string;
  messages: ChatMessage[];
  /** A token an older version left in local storage, to be moved to protected storage. */
  legacyToken: string | null;
}

/** The stored state; anything unreadable gives no config, a new conversation and no messages. */
export function loadAssistant(): Loaded {
  const fresh: Loaded = {
    config: null,
    conversation: newConversationId(),
    messages: [],
    legacyToken: null,
  };
  const text = readStorage();
  if (text === null) return fresh;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return fresh;
  }
  if (typeof stored !== "object" || stored === null || Array.isArray(stored)) return fresh;
  const { config, conversation, messages } = stored as Record<string, unknown>;
  const loaded = { ...fresh };
  if (typeof config === "object" && config !== null) {
    const { url, agent, token } = config as Record<string, unknown>;
    if (typeof url === "string") {
      loaded.config = { url, token: "", agent: typeof agent === "string" ? agent : "" };
      if (typeof token === "string" && token.trim() !== "") {
        loaded.legacyToken = token.trim();
        loaded.config.token = loaded.legacyToken;
      }
    }
  }
  if (typeof conversation === "string" && conversation !== "") loaded.conversation = conversation;
  if (Array.isArray(messages)) {
    loaded.messages = messages
      .slice(-storedMessageLimit)
      .map(readMessage)
      .filter((m): m is ChatMessage => m !== null);
  }
  return loaded;
}

const loaded = loadAssistant();
let state: AssistantState = {
  config: loaded.config,
  conversation: loaded.conversation,
  messages: loaded.messages,
  sending: false,
  open: false,
  link: { s: "unknown" },
  agents: [],
};
// An old clear-text token stays where it was only until the move to protected storage is tried.
let legacyToken = loaded.legacyToken;
let lastGoodCheck = 0;
let replyAbort: AbortController | null = null;
// Bumped by every save: a check or reply begun under older settings reports nothing.
let settingsGeneration = 0;

type Listener = () => void;
const listeners = new Set<Listener>();

function persist(): void {
  const { config, conversation, messages } = state;
  const storedConfig: Record<string, string> | null = config
    ? { url: config.url, agent: config.agent }
    : null;
  if (storedConfig && legacyToken !== null && config?.token === legacyToken) {
    storedConfig.token = legacyToken;
  }
  writeStorage(
    JSON.stringify({
      config: storedConfig,
      conversation,
      messages: messages.slice(-storedMessageLimit),
    }),
  );
}

/** Merges the given members into a new state, stores it and tells every listener. */
export function setAssistant(change: Partial<AssistantState>): void {
  state = { ...state, ...change };
  persist();
  for (const listener of [...listeners]) listener();
}

export function getAssistant(): AssistantState {
  return state;
}

export function subscribeAssistant(listener: Listener): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

export function useAssistant(): AssistantState {
  return useSyncExternalStore(subscribeAssistant, getAssistant);
}

// Protected-storage writes run one after another, so the last save has the last word.
let secretWrites: Promise<unknown> = Promise.resolve();
function queueSecret<T>(work: () => Promise<T>): Promise<T> {
  const next = secretWrites.then(work, work);
  secretWrites = next.catch(() => undefined);
  return next;
}

async function loadToken(): Promise<void> {
  const generation = settingsGeneration;
  if (legacyToken !== null) {
    const token = legacyToken;
    try {
      await queueSecret(() => setSecret(secretNames.gatewayToken, token));
    } catch {
      // Refused: the token serves this session only; it is not left behind in clear.
    }
    if (legacyToken === token) {
      legacyToken = null;
      persist();
    }
    return;
  }
  if (!state.config) return;
  try {
    const token = await queueSecret(() => getSecret(secretNames.gatewayToken));
    if (token && state.config && generation === settingsGeneration) {
      state = { ...state, config: { ...state.config, token } };
      for (const listener of [...listeners]) listener();
    }
  } catch {
    // Protected storage unreadable: the gateway refuses the empty token and the user sees why.
  }
}

const tokenLoaded = loadToken();

/** Resolves once the stored gateway token has been read (or found missing). */
export function assistantReady(): Promise<void> {
  return tokenLoaded;
}

export function setAssistantOpen(open: boolean): void {
  setAssistant({ open });
  if (open) void checkLink();
}

/** Raw form values, before trimming and normalising. */
export type GatewayFormValues = GatewayConfig;

function configFrom(values: GatewayFormValues): GatewayConfig {
  return {
    url: normalizeGatewayUrl(values.url),
    token: values.token.trim(),
    agent: values.agent.trim() || defaultAgent,
  };
}

/**
 * Stores the settings, or removes them when given null. The state changes at once; the
 * returned promise rejects when protected storage did not take the token, which then lasts
 * for this page's life only.
 */
export function saveGatewayConfig(values: GatewayFormValues | null): Promise<void> {
  lastGoodCheck = 0;
  settingsGeneration++;
  legacyToken = null;
  const config = values ? configFrom(values) : null;
  setAssistant({ config, link: { s: "unknown" }, agents: config ? state.agents : [] });
  if (!config) {
    return queueSecret(() => deleteSecret(secretNames.gatewayToken)).catch(() => undefined);
  }
  return queueSecret(() =>
    config.token
      ? setSecret(secretNames.gatewayToken, config.token)
      : deleteSecret(secretNames.gatewayToken),
  ).catch(() => {
    throw new Error("令牌没能存进系统的安全存储：这次能用，下次打开要重新填写");
  });
}

export function newConversation(): void {
  if (state.sending) return;
  setAssistant({ conversation: newConversationId(), messages: [] });
}

/** Checks unsaved form values; resolves with a success text or fails with an error text. */
export async function testConnection(values: GatewayFormValues): Promise<string> {
  const ids = await listModels(configFrom(values));
  setAssistant({ agents: ids });
  return ids.length > 0 ? `已连接 · 可用：${ids.slice(0, 4).join("、")}` : "已连接";
}

/** Checks that the gateway answers, unless a check is under way or a recent one was good. */
export async function checkLink(force = false): Promise<void> {
  await tokenLoaded;
  const config = state.config;
  if (!config || state.link.s === "checking") return;
  if (!force && state.link.s === "ok" && Date.now() - lastGoodCheck < freshLinkMs) return;
  const generation = settingsGeneration;
  setAssistant({ link: { s: "checking" } });
  try {
    const ids = await listModels(config);
    if (generation !== settingsGeneration) return;
    lastGoodCheck = Date.now();
    setAssistant({ link: { s: "ok" }, agents: ids });
  } catch (failure) {
    if (generation !== settingsGeneration) return;
    setAssistant({ link: { s: "failed", why: gatewayErrorText(failure) } });
  }
}

function updateReply(index: number, reply: ChatMessage): void {
  const messages = state.messages.slice();
  messages[index] = reply;
  setAssistant({ messages });
}

/** Sends the user's text and streams the reply into the conversation; never fails. */
export async function sendMessage(text: string): Promise<void> {
  const content = text.trim();
  if (!state.config || content === "" || state.sending) return;
  const now = Date.now();
  const replyIndex = state.messages.length + 1;
  setAssistant({
    messages: [
      ...state.messages,
      { role: "user", text: content, at: now },
      { role: "assistant", text: "", at: now },
    ],
    sending: true,
  });
  const abort = new AbortController();
  replyAbort = abort;
  const generation = settingsGeneration;
  let received = "";
  try {
    await checkLink();
    if (state.link.s === "failed") throw new GatewayError(state.link.why);
    const config = state.config;
    if (!config) throw new GatewayError("网关设置已断开");
    const response = await gatewayFetch(`${config.url}/v1/chat/completions`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${config.token}`,
        "Content-Type": "application/json",
        Accept: "text/event-stream",
      },
      body: JSON.stringify(chatRequestBody(config, state.conversation, content)),
      signal: abort.signal,
    });
    if (!response.ok || !response.body) throw await failedAnswer(response);
    await readChatStream(response.body, (piece) => {
      received += piece;
      updateReply(replyIndex, { role: "assistant", text: received, at: now });
    });
    if (received === "") updateReply(replyIndex, { role: "assistant", text: noReplyText, at: now });
    if (generation === settingsGeneration) {
      lastGoodCheck = Date.now();
      setAssistant({ link: { s: "ok" } });
    }
  } catch (failure) {
    if (abort.signal.aborted) {
      const stopped = received === "" ? stoppedText : `${received}\n${stoppedText}`;
      updateReply(replyIndex, { role: "assistant", text: stopped, at: now });
    } else {
      const why = gatewayErrorText(failure);
      updateReply(replyIndex, { role: "assistant", text: why, at: now, error: true });
      if (
        !(failure instanceof GatewayError) &&
        state.link.s !== "failed" &&
        generation === settingsGeneration
      ) {
        setAssistant({ link: { s: "failed", why } });
      }
    }
  } finally {
    replyAbort = null;
    setAssistant({ sending: false });
    if (isSyncConnected()) void syncNow().catch(() => undefined);
  }
}

export function stopReply(): void {
  replyAbort?.abort();
}

/** Sends the last failed message again. */
export function retryLast(): void {
  const { messages, sending } = state;
  if (sending || messages.length < 2) return;
  const last = messages[messages.length - 1];
  const before = messages[messages.length - 2];
  if (last.role !== "assistant" || !last.error || before.role !== "user") return;
  setAssistant({ messages: messages.slice(0, -2) });
  void sendMessage(before.text);
}
