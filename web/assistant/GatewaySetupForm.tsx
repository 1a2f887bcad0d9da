import { useEffect, useRef, useState } from "react";
import { errorText } from "../planner";
import { hostErrorText } from "../shell/hostErrors";
import { defaultAgent, parseLinkCode, type GatewayConfig } from "./gateway";
import { announce } from "../ui/announce";
import { saveGatewayConfig, testConnection, useAssistant } from "./store";

interface FormMessage {
  ok: boolean;
  text: string;
}

export interface GatewaySetupFormProps {
  config: GatewayConfig | null;
  onDone: () => void;
  /** Keeps the form shown while a save is under way, so a refused token can still be reported. */
  onSaving?: () => void;
}

const setupHint =
  "连接你自己的 OpenClaw 网关。网关需要打开聊天接口（gateway.http.endpoints.chatCompletions.enabled），并且只通过 Tailscale 或内网访问，不要直接暴露在公网。";
const pairingHint =
  "最省事：在 OpenClaw 那台机器上运行 python3 openclaw/deploy.py pair，把打印出的连接码粘贴到“网关地址”一栏。令牌等同于 OpenClaw 的管理员权限，只保存在这台设备上，只发给上面的网关地址。";

export const addressPlaceholder = "https://你的电脑.你的网络名.ts.net，或粘贴连接码";

/** Address, token and agent of the gateway; a pasted link code fills all three. */
export function GatewaySetupForm({ config, onDone, onSaving }: GatewaySetupFormProps) {
  const { agents } = useAssistant();
  const [url, setUrl] = useState(config?.url ?? "");
  const [token, setToken] = useState(config?.token ?? "");
  const [agent, setAgent] = useState(config?.agent ?? defaultAgent);
  const [message, setShownMessage] = useState<FormMessage | null>(null);
  // Every result of the form is also read out by screen readers.
  const setMessage = (next: FormMessage | null) => {
    setShownMessage(next);
    if (next) announce(next.text);
  };
  const [testing, setTesting] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const complete = url.trim() !== "" && token.trim() !== "";

  const onAddress = (text: string) => {
    const code = parseLinkCode(text);
    if (!code) {
      setUrl(text);
      return;
    }
    setUrl(code.url);
    setToken(code.token);
    setAgent(code.agent);
    setMessage({ ok: true, text: "连接码已填入，点「测试连接」确认" });
  };

  const test = async () => {
    setMessage(null);
    setTesting(true);
    try {
      const text = await testConnection({ url, token, agent });
      if (mounted.current) setMessage({ ok: true, text });
    } catch (failure) {
      if (mounted.current) setMessage({ ok: false, text: hostErrorText(errorText(failure)) });
    } finally {
      if (mounted.current) setTesting(false);
    }
  };

  const save = async () => {
    onSaving?.();
    try {
      await saveGatewayConfig({ url, token, agent });
      if (mounted.current) onDone();
    } catch (failure) {
      // Saved for this session, but not kept: say so instead of leaving quietly.
      if (mounted.current) setMessage({ ok: false, text: hostErrorText(errorText(failure)) });
    }
  };

  const disconnect = () => {
    void saveGatewayConfig(null);
    setUrl("");
    setToken("");
  };

  const choices = agents.includes(agent) ? agents : [agent, ...agents];

  return (
    <div className="assist-setup">
      <p className="form-hint">{setupHint}</p>
      <label>
        网关地址
        <input
          className="input"
          value={url}
          spellCheck={false}
          placeholder={addressPlaceholder}
          onChange={(event) => onAddress(event.target.value)}
        />
      </label>
      <label>
        网关令牌
        <input
          className="input"
          type="password"
          value={token}
          autoComplete="off"
          placeholder="gateway.auth.token"
          onChange={(event) => setToken(event.target.value)}
        />
      </label>
      <label>
        智能体
        {agents.length > 1 ? (
          <select
            className="input"
            value={agent}
            onChange={(event) => setAgent(event.target.value)}
          >
            {choices.map((id) => (
              <option key={id} value={id}>
                {id}
              </option>
            ))}
          </select>
        ) : (
          <input
            className="input"
            value={agent}
            spellCheck={false}
            placeholder={defaultAgent}
            onChange={(event) => setAgent(event.target.value)}
          />
        )}
      </label>
      <p className="form-hint">{pairingHint}</p>
      {message && <p className={message.ok ? "assist-ok" : "assist-warn"}>{message.text}</p>}
      <div className="setting-actions">
        <button
          type="button"
          className="btn-secondary"
          disabled={testing || !complete}
          onClick={() => void test()}
        >
          {testing ? "正在测试…" : "测试连接"}
        </button>
        <button
          type="button"
          className="btn-primary btn-sm"
          disabled={!complete}
          onClick={() => void save()}
        >
          保存
        </button>
        {config && (
          <button type="button" className="btn-secondary is-danger" onClick={disconnect}>
            断开
          </button>
        )}
      </div>
    </div>
  );
}
