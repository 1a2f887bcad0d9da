// The host's services fail with English texts, kept for its logs and its own tests. Where the
// page shows such a failure, it shows its own Chinese text for it instead.

type Rule = readonly [RegExp, string | ((...parts: string[]) => string)];

// First match wins; a rule's function gets the pattern's groups, already put in Chinese
// where they are a host text of their own (the "because" part of an update failure).
const rules: readonly Rule[] = [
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
  // Updates.
  [/^no update feed is configured$/, "这个版本没有设置更新地址"],
  [/^could not fetch the update feed: (.*)$/s, (why) => `取不到更新信息：${why}`],
  [/^the update feed answered HTTP (\d+)$/, (status) => `更新服务器返回 HTTP ${status}`],
  [/^the update feed\b/, "更新信息无法识别"],
  [/^could not download the update: (.*)$/s, (why) => `更新包下载失败：${why}`],
  [/^the update download answered HTTP (\d+)$/, (status) => `更新包下载返回 HTTP ${status}`],
  [/^the update package is empty$/, "更新包是空的"],
  [/^the update was refused: version .* is not newer\b.*$/, "这个更新不比当前版本新，没有安装"],
  [/^the update was refused\b/, "更新包没有通过签名校验，没有安装"],
  [/^unknown update \(check again\)$/, "这个更新已失效，请重新检查"],
  [/^the update was not downloaded$/, "更新包还没有下载"],
  [
    /^(the program file is not known|cannot read the program file\b.*|cannot write beside the program\b.*)$/s,
    "无法替换程序文件",
  ],
  [/^the crypto library could not start$/, "加密组件无法启动"],
  // Protected storage.
  [/^a secret may be at most 64 KiB$/, "要保存的内容太长"],
];

/** The page's Chinese text for a failure text of the host; any other text comes back unchanged. */
export function hostErrorText(text: string): string {
  for (const [pattern, shown] of rules) {
    const match = pattern.exec(text);
    if (!match) continue;
    if (typeof shown === "string") return shown;
    return shown(...match.slice(1).map(hostErrorText));
  }
  return text;
}
