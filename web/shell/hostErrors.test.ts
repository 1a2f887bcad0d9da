import { describe, expect, test } from "vitest";
import { hostErrorText } from "./hostErrors";

describe("hostErrorText", () => {
  test.each([
    // The HTTP service's address check and transfers, as the host words them.
    ["not a valid address", "地址格式不对"],
    ["malformed address: URL using bad/illegal format or missing URL", "地址格式不对"],
    ["the address has no host", "地址里缺少主机名"],
    ["the scheme ftp is not allowed: only http and https addresses", "只能用 http 或 https 地址"],
    ["dns lookup failed: Could not resolve host: gw.example", "找不到这个地址的服务器"],
    ["connection refused: Couldn't connect to server", "对方拒绝了连接"],
    ["request timed out: Timeout was reached", "连接超时"],
    ["tls error: the server's certificate was not accepted", "服务器的证书不被信任"],
    ["tls error: the secure handshake failed", "安全连接没有建立起来"],
    ["connection reset: Recv failure", "连接被中断"],
    ["empty reply from server", "服务器没有回复任何内容"],
    // Texts that are not the host's, or already the page's own, pass unchanged.
    ["Failed to fetch", "Failed to fetch"],
    ["网关没有回应", "网关没有回应"],
    ["", ""],
  ])("%s", (text, shown) => {
    expect(hostErrorText(text)).toBe(shown);
  });
});
