// The host's failures reach the page in Chinese: a gateway address the host's HTTP service
// refuses is told in the page's own words, not the host's English.
import assert from "node:assert/strict";
import { after, before, test } from "node:test";
import { startHost } from "../lib/host-harness.mjs";

let host;
before(async () => {
  host = await startHost();
  await host.waitForPage();
});
after(() => host?.close());

test("an address the host refuses is told in Chinese in the assistant's set-up", async () => {
  await host.waitFor(
    () => {
      /** @type {HTMLElement | null} */ (document.querySelector(".assist-fab"))?.click();
      return document.querySelector(".assist-setup input") !== null;
    },
    { what: "the assistant's set-up form" },
  );
  await host.execute(() => {
    const [address, token] = document.querySelectorAll(".assist-setup input");
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    set.call(address, "http://gate way.example");
    address.dispatchEvent(new Event("input", { bubbles: true }));
    set.call(token, "secret");
    token.dispatchEvent(new Event("input", { bubbles: true }));
  });
  await host.waitFor(
    () => {
      const button = [
        .../** @type {NodeListOf<HTMLButtonElement>} */ (
          document.querySelectorAll(".assist-setup button")
        ),
      ].find((b) => b.textContent.trim() === "测试连接" && !b.disabled);
      button?.click();
      return Boolean(button);
    },
    { what: "the test button" },
  );
  const shown = await host.waitFor(
    () => document.querySelector(".assist-setup .assist-warn")?.textContent,
    {
      what: "the failure",
    },
  );
  assert.equal(shown, "连不上 OpenClaw：地址格式不对（检查网关地址和网络 / Tailscale）");
});
