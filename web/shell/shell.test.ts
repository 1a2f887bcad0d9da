import { afterEach, describe, expect, it, vi } from "vitest";
import { createChannel, invoke } from "./invoke";
import { installDragRegions, startsWindowDrag } from "./window";

type Bridge = {
  invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  channel: (onMessage: (message: unknown) => void) => number;
  closeChannel: (id: number) => void;
};

function installBridge(bridge: Bridge) {
  (window as { __TAVREL_HOST__?: Bridge }).__TAVREL_HOST__ = bridge;
}

afterEach(() => {
  delete (window as { __TAVREL_HOST__?: Bridge }).__TAVREL_HOST__;
  document.body.innerHTML = "";
});

describe("invoke", () => {
  it("rejects outside the host", async () => {
    await expect(invoke("plugin:app|version")).rejects.toThrow(
      "not running inside the Tavrel host",
    );
  });

  it("passes the command and arguments, channels as their ids", async () => {
    const listeners = new Map<number, (message: unknown) => void>();
    const bridge: Bridge = {
      invoke: vi.fn(async () => "0.4.6"),
      channel: (onMessage) => {
        listeners.set(7, onMessage);
        return 7;
      },
      closeChannel: vi.fn((id: number) => void listeners.delete(id)),
    };
    installBridge(bridge);
    const received: unknown[] = [];
    const channel = createChannel<{ n: number }>((message) => received.push(message));
    await expect(invoke("plugin:updater|download", { onEvent: channel })).resolves.toBe("0.4.6");
    expect(
      JSON.parse(JSON.stringify((bridge.invoke as ReturnType<typeof vi.fn>).mock.calls[0][1])),
    ).toEqual({
      onEvent: 7,
    });
    listeners.get(7)?.({ n: 1 });
    expect(received).toEqual([{ n: 1 }]);
    channel.close();
    channel.close();
    expect(bridge.closeChannel).toHaveBeenCalledTimes(1);
  });
});

describe("drag regions", () => {
  const build = () => {
    document.body.innerHTML = `
      <header id="bar" data-tavrel-drag-region>
        <span id="brand">Tavrel</span>
        <button id="tab"><span id="tab-label">今天</span></button>
        <input id="field" />
      </header>
      <main id="page"></main>`;
  };

  it.each([
    ["bar", true],
    ["brand", true],
    ["tab", false],
    ["tab-label", false],
    ["field", false],
    ["page", false],
  ])("a press on #%s moves the window: %s", (id, expected) => {
    build();
    expect(startsWindowDrag(document.getElementById(id))).toBe(expected);
  });

  it("asks the host to drag on a primary press only", () => {
    build();
    const bridge: Bridge = {
      invoke: vi.fn(async () => null),
      channel: () => 1,
      closeChannel: () => {},
    };
    installBridge(bridge);
    const stop = installDragRegions();
    const brand = document.getElementById("brand")!;
    brand.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 2, detail: 1 }));
    brand.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    stop();
    brand.dispatchEvent(new MouseEvent("mousedown", { bubbles: true, button: 0, detail: 1 }));
    expect(bridge.invoke).toHaveBeenCalledTimes(1);
    expect(bridge.invoke).toHaveBeenCalledWith("plugin:window|start_dragging", undefined);
  });
});
