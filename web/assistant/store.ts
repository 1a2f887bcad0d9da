// The assistant store: gateway settings, the conversation and the link state, one value for the
// page, with the actions the panel calls. The gateway token lives in protected storage only.
import { createStore, keyStorage, storageKeys, useStore } from "../planner";
import { deleteSecret, getSecret, secretNames, setSecret } from "../shell/secrets";
import { isSyncConnected, syncNow } from "../sync/engine";
import { announce } from "../ui/announce";
import {
  chatRequestBody,
  cutNotes,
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
/** A reply is cut off at this many characters, so no gateway can swamp the page. */
export const replyLimit = 100_000;
export const tooLongText = "（回复太长，超过 100000 字的部分没有接收）";
/** While a reply streams it is stored at most this often, and once more when it ends. */
export const streamStoreMs = 1_000;
/** What a screen reader hears when a reply has come in; a failure adds its text. */
export const replyDoneText = "OpenClaw 已回复";
export const replyFailedText = "OpenClaw 回复失败：";
/** Pieces that arrive closer together than this reach the views together. */
const streamShowMs = 16;

export function newConversationId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  return Math.random().toString(36).slice(2) + Date.now().toString(36);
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
  const text = keyStorage.read(assistantKey);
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

function startingState(loaded: Loaded): AssistantState {
  return {
    config: loaded.config,
    conversation: loaded.conversation,
    messages: loaded.messages,
    sending: false,
    open: false,
    link: { s: "unknown" },
    agents: [],
  };
}

// Holds the stored state once the assistant has started; each start makes a new one.
let assistant = createStore<AssistantState>(
  startingState({ config: null, conversation: "", messages: [], legacyToken: null }),
);
// An old clear-text token stays where it was only until the move to protected storage is tried.
let legacyToken: string | null = null;
let lastGoodCheck = 0;
let replyAbort: AbortController | null = null;
// Bumped by every save: a check or reply begun under older settings reports nothing.
let settingsGeneration = 0;

type Listener = () => void;

function persist(value: AssistantState = assistant.get()): void {
  const { config, conversation, messages } = value;
  const storedConfig: Record<string, string> | null = config
    ? { url: config.url, agent: config.agent }
    : null;
  if (storedConfig && legacyToken !== null && config?.token === legacyToken) {
    storedConfig.token = legacyToken;
  }
  keyStorage.write(
    assistantKey,
    JSON.stringify({
      config: storedConfig,
      conversation,
      messages: messages.slice(-storedMessageLimit),
    }),
  );
}

// Rewriting the whole conversation for every streamed piece grows the web process without bound
// and stalls the page, so a streaming reply is stored on a timer instead.
let persistTimer: ReturnType<typeof setTimeout> | null = null;

function persistLater(): void {
  if (persistTimer !== null) return;
  persistTimer = setTimeout(() => {
    persistTimer = null;
    persist();
  }, streamStoreMs);
}

/** Merges the given members into a new state, stores it and tells every listener. */
export function setAssistant(change: Partial<AssistantState>): void {
  const next = { ...assistant.get(), ...change };
  if (persistTimer !== null) {
    clearTimeout(persistTimer);
    persistTimer = null;
  }
  persist(next);
  assistant.set(next);
}

export function getAssistant(): AssistantState {
  return assistant.get();
}

export function subscribeAssistant(listener: Listener): () => void {
  return assistant.subscribe(listener);
}

export function useAssistant(): AssistantState {
  return useStore(assistant);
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
  if (!assistant.get().config) return;
  try {
    const token = await queueSecret(() => getSecret(secretNames.gatewayToken));
    const { config } = assistant.get();
    if (token && config && generation === settingsGeneration) {
      assistant.set({ ...assistant.get(), config: { ...config, token } });
    }
  } catch {
    // Protected storage unreadable: the gateway refuses the empty token and the user sees why.
  }
}

let tokenLoaded: Promise<void> = Promise.resolve();

/**
 * Reads the stored settings and conversation, then the gateway token. The app calls it once,
 * before it renders; a later call starts over from what is stored, without the listeners of
 * before.
 */
export function startAssistant(): void {
  if (persistTimer !== null) clearTimeout(persistTimer);
  persistTimer = null;
  const loaded = loadAssistant();
  legacyToken = loaded.legacyToken;
  lastGoodCheck = 0;
  replyAbort = null;
  settingsGeneration++;
  assistant = createStore(startingState(loaded));
  tokenLoaded = loadToken();
}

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
  setAssistant({ config, link: { s: "unknown" }, agents: config ? assistant.get().agents : [] });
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
  if (assistant.get().sending) return;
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
  const config = assistant.get().config;
  if (!config || assistant.get().link.s === "checking") return;
  if (!force && assistant.get().link.s === "ok" && Date.now() - lastGoodCheck < freshLinkMs) return;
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

/** Puts the reply in place; a streaming one is stored later, a finished one at once. */
function updateReply(index: number, reply: ChatMessage, streaming = false): void {
  const messages = assistant.get().messages.slice();
  messages[index] = reply;
  if (!streaming) return setAssistant({ messages });
  persistLater();
  assistant.set({ ...assistant.get(), messages });
}

/** Sends the user's text and streams the reply into the conversation; never fails. */
export async function sendMessage(text: string): Promise<void> {
  const content = text.trim();
  if (!assistant.get().config || content === "" || assistant.get().sending) return;
  const now = Date.now();
  const replyIndex = assistant.get().messages.length + 1;
  setAssistant({
    messages: [
      ...assistant.get().messages,
      { role: "user", text: content, at: now },
      { role: "assistant", text: "", at: now },
    ],
    sending: true,
  });
  const abort = new AbortController();
  replyAbort = abort;
  const generation = settingsGeneration;
  let received = "";
  let tooLong = false;
  let showTimer: ReturnType<typeof setTimeout> | null = null;
  // Said once the reply has ended; a stopped reply says nothing.
  let outcome = "";
  const stopShowing = () => {
    if (showTimer !== null) clearTimeout(showTimer);
    showTimer = null;
  };
  const onPiece = (piece: string) => {
    if (tooLong) return;
    received += piece;
    if (received.length > replyLimit) {
      received = received.slice(0, replyLimit).replace(/[\uD800-\uDBFF]$/, "");
      tooLong = true;
      abort.abort();
    }
    showTimer ??= setTimeout(() => {
      showTimer = null;
      updateReply(replyIndex, { role: "assistant", text: received, at: now }, true);
    }, streamShowMs);
  };
  try {
    await checkLink();
    const { link } = assistant.get();
    if (link.s === "failed") throw new GatewayError(link.why);
    const config = assistant.get().config;
    if (!config) throw new GatewayError("网关设置已断开");
    const response = await gatewayFetch(`${config.url}/v1/chat/completions`, {
      method: "POST",
      headers: {
        Authorization: `Bearer ${config.token}`,
        "Content-Type": "application/json",
        Accept: "text/event-stream",
      },
      body: JSON.stringify(chatRequestBody(config, assistant.get().conversation, content)),
      signal: abort.signal,
    });
    if (!response.ok || !response.body) throw await failedAnswer(response, config.agent);
    const cut = await readChatStream(response.body, onPiece, config.agent);
    stopShowing();
    let text = tooLong ? `${received}\n${tooLongText}` : received;
    if (cut && !tooLong) text = text === "" ? cutNotes[cut] : `${text}\n${cutNotes[cut]}`;
    updateReply(replyIndex, { role: "assistant", text: text || noReplyText, at: now });
    outcome = replyDoneText;
    if (generation === settingsGeneration) {
      lastGoodCheck = Date.now();
      setAssistant({ link: { s: "ok" } });
    }
  } catch (failure) {
    stopShowing();
    if (tooLong) {
      updateReply(replyIndex, { role: "assistant", text: `${received}\n${tooLongText}`, at: now });
      outcome = replyDoneText;
    } else if (abort.signal.aborted) {
      const stopped = received === "" ? stoppedText : `${received}\n${stoppedText}`;
      updateReply(replyIndex, { role: "assistant", text: stopped, at: now });
    } else {
      const why = gatewayErrorText(failure);
      updateReply(replyIndex, { role: "assistant", text: why, at: now, error: true });
      outcome = replyFailedText + why;
      if (
        !(failure instanceof GatewayError) &&
        assistant.get().link.s !== "failed" &&
        generation === settingsGeneration
      ) {
        setAssistant({ link: { s: "failed", why } });
      }
    }
  } finally {
    replyAbort = null;
    setAssistant({ sending: false });
    announce(outcome);
    if (isSyncConnected()) void syncNow().catch(() => undefined);
  }
}

export function stopReply(): void {
  replyAbort?.abort();
}

/** Sends the last failed message again. */
export function retryLast(): void {
  const { messages, sending } = assistant.get();
  if (sending || messages.length < 2) return;
  const last = messages[messages.length - 1];
  const before = messages[messages.length - 2];
  if (last.role !== "assistant" || !last.error || before.role !== "user") return;
  setAssistant({ messages: messages.slice(0, -2) });
  void sendMessage(before.text);
}
