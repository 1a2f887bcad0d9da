// The panel against the gateway stand-in on 127.0.0.1: setup form, chat, stop and retry.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { startGatewayStandIn, type GatewayStandIn } from "../../tests/stand-ins/gateway.mjs";
import * as secrets from "../shell/secrets";
import { AssistantPanel } from "./AssistantPanel";
import * as store from "./store";

vi.mock("../sync/engine", () => ({
  isSyncConnected: () => false,
  syncNow: () => Promise.resolve(),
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

let gateway: GatewayStandIn;
beforeAll(async () => {
  gateway = await startGatewayStandIn({ token: "panel-token" });
});
afterAll(() => gateway.close());
beforeEach(() => {
  // Replies land from the network whenever they come, as in the page, not inside act().
  (globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = false;
  gateway.setModels(["openclaw/default"]);
  gateway.setReply(["好的"]);
});

// The page of the running test: its replies and checks end before the next page opens, so that
// none of them writes into the next test's storage.
let current: typeof store | null = null;
afterEach(async () => {
  const store = current;
  current = null;
  if (!store) return;
  store.stopReply();
  await vi.waitFor(() => {
    const { sending, link } = store.getAssistant();
    expect(sending || link.s === "checking").toBe(false);
  });
});

function linkCode(value: unknown): string {
  const text = btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))));
  return `tavrel-openclaw:1:${text.replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "")}`;
}

async function openPanel({ connected = false, refuseSecrets = false } = {}) {
  localStorage.clear();
  if (connected) {
    const config = { url: gateway.url, agent: "openclaw/default" };
    localStorage.setItem(
      "tavrel.assistant",
      JSON.stringify({ config, conversation: "c", messages: [] }),
    );
  }
  keyring.refused = false;
  await secrets.deleteSecret(secrets.secretNames.gatewayToken);
  if (connected) await secrets.setSecret(secrets.secretNames.gatewayToken, gateway.token);
  keyring.refused = refuseSecrets;
  store.startAssistant();
  await store.assistantReady();
  current = store;
  const view = render(<AssistantPanel hidden={false} />);
  fireEvent.click(screen.getByRole("button", { name: "打开助手" }));
  return { ...store, view, AssistantPanel };
}

const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("setup form", () => {
  test("without a config: the form only, and a link code fills all three fields", async () => {
    await openPanel();
    expect(screen.queryByRole("button", { name: "新对话" })).toBeNull();
    expect(screen.queryByRole("button", { name: "连接设置" })).toBeNull();
    expect(button("保存").disabled).toBe(true);
    expect(button("测试连接").disabled).toBe(true);

    fireEvent.change(field("网关令牌"), { target: { value: "   " } });
    fireEvent.change(field("网关地址"), { target: { value: "mac.ts.net" } });
    expect(button("保存").disabled).toBe(true);
    expect(field("网关令牌").value).toBe("   ");

    const code = linkCode({ url: gateway.url, token: gateway.token, agent: "openclaw/coach" });
    fireEvent.change(field("网关地址"), { target: { value: ` ${code} ` } });
    expect(field("网关地址").value).toBe(gateway.url);
    expect(field("网关令牌").value).toBe(gateway.token);
    expect(field("网关令牌").type).toBe("password");
    expect(field("智能体").value).toBe("openclaw/coach");
    expect(screen.getByText("连接码已填入，点「测试连接」确认").className).toBe("assist-ok");
    expect(button("保存").disabled).toBe(false);
  });

  test("a test with three agents turns the agent field into a choice, the current one first", async () => {
    gateway.setModels(["a", "b", "c"]);
    await openPanel();
    fireEvent.change(field("网关地址"), { target: { value: gateway.url } });
    fireEvent.change(field("网关令牌"), { target: { value: gateway.token } });
    fireEvent.click(button("测试连接"));
    expect(button("正在测试…").disabled).toBe(true);
    await screen.findByText("已连接 · 可用：a、b、c");
    const choice = field("智能体");
    expect(choice.tagName).toBe("SELECT");
    expect([...(choice as unknown as HTMLSelectElement).options].map((o) => o.value)).toEqual([
      "openclaw/default",
      "a",
      "b",
      "c",
    ]);
  });

  test("a failed test shows its text as a warning", async () => {
    await openPanel();
    fireEvent.change(field("网关地址"), { target: { value: gateway.url } });
    fireEvent.change(field("网关令牌"), { target: { value: "wrong" } });
    fireEvent.click(button("测试连接"));
    const warning = await screen.findByText("OpenClaw 拒绝了令牌：检查网关令牌是否正确");
    expect(warning.className).toBe("assist-warn");
  });

  test("a first save whose token protected storage refuses stays on the form and says so", async () => {
    const page = await openPanel({ refuseSecrets: true });
    fireEvent.change(field("网关地址"), { target: { value: gateway.url } });
    fireEvent.change(field("网关令牌"), { target: { value: gateway.token } });
    fireEvent.click(button("保存"));
    const warning = await screen.findByText(
      "令牌没能存进系统的安全存储：这次能用，下次打开要重新填写",
    );
    expect(warning.className).toBe("assist-warn");
    expect(page.getAssistant().config?.token).toBe(gateway.token);
    fireEvent.click(button("连接设置"));
    expect(screen.getByPlaceholderText("说点什么，回车发送")).toBeTruthy();
  });

  test("saving shows the chat; disconnecting keeps the form", async () => {
    const page = await openPanel();
    fireEvent.change(field("网关地址"), { target: { value: gateway.url } });
    fireEvent.change(field("网关令牌"), { target: { value: gateway.token } });
    fireEvent.click(button("保存"));
    await screen.findByPlaceholderText("说点什么，回车发送");
    expect(screen.getByText("这台设备还没连接同步", { exact: false }).className).toBe(
      "assist-warn",
    );

    fireEvent.click(button("连接设置"));
    expect(field("网关令牌").value).toBe(gateway.token);
    fireEvent.click(button("断开"));
    expect(page.getAssistant().config).toBeNull();
    expect(field("网关地址").value).toBe("");
    expect(field("网关令牌").value).toBe("");
    expect(screen.queryByRole("button", { name: "断开" })).toBeNull();
  });
});

describe("chat", () => {
  test("a reply streams in; during it the send button stops and new conversation waits", async () => {
    const page = await openPanel({ connected: true });
    await screen.findByText("● 已连接 OpenClaw");
    const live = gateway.streamNext();
    const text = screen.getByPlaceholderText("说点什么，回车发送");
    expect(document.activeElement).toBe(text);
    fireEvent.change(text, { target: { value: "帮我排一下明天" } });
    fireEvent.keyDown(text, { key: "Enter" });
    await act(() => live.reached);
    expect(screen.getByLabelText("正在回复")).toBeTruthy();
    expect(screen.getByPlaceholderText("OpenClaw 正在处理…")).toBeTruthy();
    expect(button("停止").textContent).toBe("■");
    expect(button("新对话").disabled).toBe(true);

    live.send("第一段");
    await screen.findByText("第一段");
    expect(screen.queryByLabelText("正在回复")).toBeNull();
    fireEvent.click(button("停止"));
    await screen.findByText(/第一段\s+（已停止）/);
    expect(screen.queryByText("↻ 再发一次")).toBeNull();
    expect(button("发送").disabled).toBe(true);
    expect(page.getAssistant().sending).toBe(false);
  });

  test("a failed reply shows in the danger style and can be sent again", async () => {
    await openPanel({ connected: true });
    await screen.findByText("● 已连接 OpenClaw");
    gateway.failNext({ path: "/v1/chat/completions" }, { status: 500, body: "boom" });
    fireEvent.click(screen.getByRole("button", { name: "帮我排一下明天" }));
    const failed = await screen.findByText("OpenClaw 返回 500：boom");
    expect(failed.className).toBe("assist-msg is-assistant is-error");
    fireEvent.click(button("↻ 再发一次"));
    await screen.findByText("好的");
    expect(screen.queryByText("OpenClaw 返回 500：boom")).toBeNull();
  });

  test("closing during a reply lets it finish; hidden renders nothing and keeps it open", async () => {
    const page = await openPanel({ connected: true });
    const live = gateway.streamNext();
    fireEvent.click(screen.getByRole("button", { name: "下周有哪些小测，帮我安排复习" }));
    fireEvent.click(button("收起"));
    await act(() => live.reached);
    live.send("复习安排好了");
    live.end();
    await waitFor(() => expect(page.getAssistant().sending).toBe(false));
    fireEvent.click(button("打开助手"));
    await screen.findByText("复习安排好了");

    page.view.rerender(<page.AssistantPanel hidden />);
    expect(page.view.container.innerHTML).toBe("");
    page.view.rerender(<page.AssistantPanel hidden={false} />);
    expect(screen.getByRole("dialog", { name: "助手" })).toBeTruthy();
  });

  test("a failed link shows a banner whose retry checks again", async () => {
    gateway.failNext({ path: "/v1/models" }, { status: 403, body: "" });
    await openPanel({ connected: true });
    await screen.findByText("● 没有连上");
    expect(screen.getByText("OpenClaw 拒绝了令牌：检查网关令牌是否正确")).toBeTruthy();
    fireEvent.click(button("重试"));
    await screen.findByText("● 已连接 OpenClaw");
    expect(screen.queryByText("OpenClaw 拒绝了令牌：检查网关令牌是否正确")).toBeNull();
  });
});
