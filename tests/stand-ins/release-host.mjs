// Stand-in for the release host that serves the update feed and the update
// packages, on 127.0.0.1 only. The test sets the feed and the packages; every
// request is logged.
//
//   const host = await startReleaseHost();
//   host.packages.set("tavrel", bytes);
//   host.feed = feedDocument({ version: "0.4.7", url: host.url("/pkg/tavrel"), signature });
//
// Feed: host.feed is served at /latest.json: an object as JSON, a string as
// it stands (for a feed that is not JSON), null for a missing feed (404).
// Packages: /pkg/NAME with a Content-Length; /pkg/NAME?chunked=1 without one;
// ?truncate=1 announces the full length and stops halfway; ?slow=MS sends
// 16 KiB pieces MS milliseconds apart.
import { createServer } from "node:http";

/** A feed document in the program's update-feed format. */
export function feedDocument({
  version,
  url,
  signature,
  notes = "测试版本",
  pubDate = "2025-03-01T12:00:00Z",
  platform = "linux-x86_64",
}) {
  return {
    version,
    notes,
    pub_date: pubDate,
    platforms: { [platform]: { url, signature } },
  };
}

export async function startReleaseHost() {
  const log = [];
  const state = { feed: null, packages: new Map() };
  const server = createServer((request, response) => {
    const address = new URL(request.url, "http://127.0.0.1");
    log.push({ method: request.method, path: address.pathname, query: address.search });
    if (address.pathname === "/latest.json") {
      if (state.feed === null) {
        response.writeHead(404, { "content-type": "text/plain" }).end("not found");
        return;
      }
      const text = typeof state.feed === "string" ? state.feed : JSON.stringify(state.feed);
      response.writeHead(200, { "content-type": "application/json" }).end(text);
      return;
    }
    const match = /^\/pkg\/([\w.-]+)$/.exec(address.pathname);
    const bytes = match && state.packages.get(match[1]);
    if (!bytes) {
      response.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    const query = address.searchParams;
    if (query.has("chunked")) {
      response.writeHead(200, { "content-type": "application/octet-stream" });
      response.write(bytes.subarray(0, bytes.length >> 1));
      response.end(bytes.subarray(bytes.length >> 1));
      return;
    }
    response.writeHead(200, {
      "content-type": "application/octet-stream",
      "content-length": bytes.length,
    });
    if (query.has("truncate")) {
      response.write(bytes.subarray(0, bytes.length >> 1), () => response.destroy());
      return;
    }
    const delay = Number(query.get("slow") ?? 0);
    if (delay > 0) {
      let offset = 0;
      const next = () => {
        if (response.destroyed) return;
        if (offset >= bytes.length) return void response.end();
        response.write(bytes.subarray(offset, offset + 16384));
        offset += 16384;
        setTimeout(next, delay);
      };
      next();
      return;
    }
    response.end(bytes);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    log,
    packages: state.packages,
    get feed() {
      return state.feed;
    },
    set feed(value) {
      state.feed = value;
    },
    url: (path) => `http://127.0.0.1:${port}${path}`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const host = await startReleaseHost();
  console.log(`release host on ${host.url("/")}`);
}
