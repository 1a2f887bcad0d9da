import { afterEach, describe, expect, it } from "vitest";
import { createChannel, invoke } from "./invoke";
import { installDragRegions, startsWindowDrag } from "./window";
import { installFakeBridge, removeFakeBridge } from "../testing";

afterEach(() => {
  removeFakeBridge();
  document.body.innerHTML = "";
});

describe("invoke", () => {
  it("rejects outside the host", async () => {
    await expect(invoke("plugin:app|version")).rejects.toThrow(
      "not running inside the Tavrel host",
    );
  });

  it("passes the command and arguments, channels as their ids", async () => {
    const { bridge, channels } = installFakeBridge(() => "0.4.6");
    const received: unknown[] = [];
    const channel = createChannel<{ n: number }>((message) => received.push(message));
    await expect(invoke("plugin:updater|download", { onEvent: channel })).resolves.toBe("0.4.6");
    const [id] = channels.keys();
    expect(JSON.parse(JSON.stringify(bridge.invoke.mock.calls[0][1]))).toEqual({ onEvent: id });
    channels.get(id)?.({ n: 1 });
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
    const { bridge } = installFakeBridge();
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
