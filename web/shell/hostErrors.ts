// The host's services fail with English texts, kept for its logs and its own tests. Where the
// page shows such a failure, it shows its own Chinese text for it instead.

// First match wins.
const rules: readonly (readonly [RegExp, string])[] = [
  // Addresses (the HTTP service's check of the address before any transfer).
  [/^(not a valid address|malformed address\b.*)$/, "地址格式不对"],
  [/^the address has no host$/, "地址里缺少主机名"],
  [
    /^(the scheme .* is not allowed\b.*|only http and https addresses are allowed)$/,
    "只能用 http 或 https 地址",
  ],
  [/^the address is outside the allowed scope$/, "这个地址不在允许访问的范围内"],
  [
    /^(not a valid request method|not a valid header name|header .* holds a line break)$/,
    "请求格式不对",
  ],
  // The network.
  [/^dns lookup failed\b/, "找不到这个地址的服务器"],
  [/^connection refused\b/, "对方拒绝了连接"],
  [/^request timed out\b/, "连接超时"],
  [/^tls error: the server's certificate was not accepted$/, "服务器的证书不被信任"],
  [/^tls error\b/, "安全连接没有建立起来"],
  [/^response body cut short\b/, "回复没有收完整"],
  [/^connection reset\b/, "连接被中断"],
  [/^empty reply from server$/, "服务器没有回复任何内容"],
  [/^too many redirects$/, "跳转次数太多"],
  [/^could not create an HTTP transfer$/, "无法发起网络请求"],
  // Protected storage.
  [/^a secret may be at most 64 KiB$/, "要保存的内容太长"],
];

/** The page's Chinese text for a failure text of the host; any other text comes back unchanged. */
export function hostErrorText(text: string): string {
  return rules.find(([pattern]) => pattern.test(text))?.[1] ?? text;
}
