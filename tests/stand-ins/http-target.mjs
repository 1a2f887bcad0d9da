// Stand-in HTTP target for the host's fetch service, on 127.0.0.1 only, with
// a request log:
//   /events    an event stream in chunks, 150 ms apart, ending with [DONE]
//   /hang      never answers
//   /reset     a head and part of the body, then a connection reset
//   /redirect  302 to /final
//   /final     200 "final"
//   /echo      the request's method, headers and body as JSON
import { createServer } from "node:http";

export const eventPieces = [
  'data: {"choices":[{"delta":{"content":"你好"}}]}\n\n',
  'data: {"choices":[{"delta":{"content":"，同学"}}]}\n\n',
  "data: [DONE]\n\n",
];

export async function startHttpTarget() {
  const log = [];
  const sockets = new Set();
  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const body = Buffer.concat(chunks).toString("utf8");
      log.push({ method: request.method, path: request.url, headers: request.headers, body });
      switch (request.url) {
        case "/events": {
          response.writeHead(200, { "content-type": "text/event-stream" });
          let i = 0;
          const next = () => {
            if (response.destroyed) return;
            if (i === eventPieces.length) return void response.end();
            response.write(eventPieces[i++]);
            setTimeout(next, 150);
          };
          next();
          break;
        }
        case "/hang":
          break;
        case "/reset":
          response.writeHead(200, { "content-type": "text/plain", "content-length": 1000 });
          response.write("partial", () => setTimeout(() => request.socket.resetAndDestroy(), 50));
          break;
        case "/redirect":
          response.writeHead(302, { location: "/final" }).end();
          break;
        case "/final":
          response.writeHead(200, { "content-type": "text/plain" }).end("final");
          break;
        case "/echo":
          response
            .writeHead(200, { "content-type": "application/json" })
            .end(JSON.stringify({ method: request.method, headers: request.headers, body }));
          break;
        default:
          response.writeHead(404).end();
      }
    });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    log,
    url: (path) => `http://127.0.0.1:${port}${path}`,
    close: () =>
      new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(resolve);
      }),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const target = await startHttpTarget();
  console.log(`http target on ${target.url("/")}`);
}
