import { useRef, useState, type Dispatch, type SetStateAction } from "react";
import { icons } from "../ui/icons";
import { useLayer } from "../ui/layers";
import { chatIcon, settingsIcon } from "./assistantIcons";
import { ChatView } from "./ChatView";
import { GatewaySetupForm } from "./GatewaySetupForm";
import { newConversation, setAssistantOpen, useAssistant, type LinkState } from "./store";

function linkLine(link: LinkState): string {
  switch (link.s) {
    case "ok":
      return "● 已连接 OpenClaw";
    case "checking":
      return "正在连接…";
    case "failed":
      return "● 没有连上";
    default:
      return "OpenClaw";
  }
}

/** The floating chat with the user's OpenClaw agent, bottom right on every page. */
export function AssistantPanel({ hidden }: { hidden: boolean }) {
  const { open } = useAssistant();
  // Kept while the panel is closed or hidden, so settings reopen where they were.
  const [settings, setSettings] = useState(false);
  // An open panel that comes back after a focus session leaves the focus where it is.
  const [reshown, setReshown] = useState(false);
  const [wasHidden, setWasHidden] = useState(hidden);
  if (wasHidden !== hidden) {
    setWasHidden(hidden);
    if (!hidden) setReshown(true);
  }

  if (hidden) return null;

  if (!open) {
    return (
      <button
        type="button"
        className="assist-fab"
        aria-label="打开助手"
        title="助手 · OpenClaw"
        onClick={() => {
          setReshown(false);
          setAssistantOpen(true);
        }}
      >
        {chatIcon(22)}
      </button>
    );
  }

  return <OpenPanel settings={settings} setSettings={setSettings} takeFocus={!reshown} />;
}

interface OpenPanelProps {
  settings: boolean;
  setSettings: Dispatch<SetStateAction<boolean>>;
  takeFocus: boolean;
}

function OpenPanel({ settings, setSettings, takeFocus }: OpenPanelProps) {
  const { config, link, sending } = useAssistant();
  const panel = useRef<HTMLElement>(null);
  // A panel beside the page, not a modal dialog: the page stays usable and Tab
  // moves freely between the two. Escape inside it closes it, and the focus
  // then goes back to the floating button.
  useLayer(panel, {
    onEscape: () => setAssistantOpen(false),
    escapeInsideOnly: true,
    trap: false,
    takeFocus,
    returnFocus: () => document.querySelector<HTMLElement>(".assist-fab"),
  });

  const showForm = !config || settings;
  return (
    <section className="assist" role="dialog" aria-label="助手" tabIndex={-1} ref={panel}>
      {/* Not a header element: the page's toolbar is its one banner. */}
      <div className="assist-head">
        <b>助手</b>
        <span className={link.s === "failed" ? "assist-sub is-down" : "assist-sub"}>
          {linkLine(link)}
        </span>
        <span className="assist-gap" />
        {config && !settings && (
          <button
            type="button"
            className="assist-icon"
            title="新对话"
            aria-label="新对话"
            disabled={sending}
            onClick={newConversation}
          >
            {icons.plus(14)}
          </button>
        )}
        {config && (
          <button
            type="button"
            className={settings ? "assist-icon is-on" : "assist-icon"}
            title="连接设置"
            aria-label="连接设置"
            aria-pressed={settings}
            onClick={() => setSettings((on) => !on)}
          >
            {settingsIcon()}
          </button>
        )}
        <button
          type="button"
          className="assist-icon"
          aria-label="收起"
          onClick={() => setAssistantOpen(false)}
        >
          {icons.close(13)}
        </button>
      </div>
      {showForm ? (
        <GatewaySetupForm
          config={config}
          onSaving={() => setSettings(true)}
          onDone={() => setSettings(false)}
        />
      ) : (
        <ChatView takeFocus={takeFocus} />
      )}
    </section>
  );
}
