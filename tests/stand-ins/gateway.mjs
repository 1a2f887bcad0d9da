// A stand-in for an OpenClaw chat gateway on 127.0.0.1, for the assistant's tests (Vitest and
// the browser).
//
//   const gateway = await startGatewayStandIn({ token: "secret" });   // { port } to pick one
//   gateway.setModels(["openclaw/default", "openclaw/coach"]);
//   gateway.setReply(["你好", "，同学"], { delayMs: 50 });           // what every chat streams
//   gateway.failNext({ path: "/v1/models" }, { status: 500, body: "boom" }); // one-shot answer
//   const live = gateway.streamNext();                               // the next chat, by hand
//   await live.reached; live.send("你"); live.line("data: x"); live.end();
//   gateway.log                                                      // every request, in order
//   await gateway.close();
//
// Routes: GET /v1/models ({"object": "list", "data": [{"id"}...]}), POST
// /v1/chat/completions (an event stream of "chat.completion.chunk" objects: the role, one chunk
// per piece, a last chunk with the finish reason, then "data: [DONE]"). Answers follow
// OpenAI's chat-completions description (openai/openai-openapi) that OpenAI-style gateways
// follow: a wrong bearer token gets 401 and a model that is not listed 404 with code
// "model_not_found", both as JSON error bodies {"error": {"message", "type", "param", "code"}}.
// One-shot answers: { status, body } (body text or JSON), { raw } (an event stream of exactly
// that text), { events, delayMs } (lines sent one by one), { hang: true } (never answers),
// { reset: true } (a head, then a reset connection), { endless: { piece, delayMs, oneLine } }
// (that piece again and again until the client goes away; with oneLine, as the text of one
// line that never ends). Every answer carries CORS headers and
// preflights are answered, so a page on another origin can call it.
//
// Run alone: node tests/stand-ins/gateway.mjs [--port N] [--token T]

import { createServer } from "node:http";
import { matches } from "./request-match.mjs";

const corsHeaders = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
  "Access-Control-Allow-Headers": "Authorization, Accept, Content-Type",
  "Access-Control-Max-Age": "600",
};

let chunkCounter = 0;

/**
 * One event-stream line carrying a "chat.completion.chunk", shaped as the description's
 * example: {"id": "chatcmpl-123", "object": "chat.completion.chunk", "created": 1694268190,
 * "model": "gpt-4o-mini", "system_fingerprint": "fp_44709d6fcb", "choices": [{"index": 0,
 * "delta": {"role": "assistant", "content": ""}, "logprobs": null, "finish_reason": null}]}.
 */
export function chunkLine(delta, finishReason = null, model = "openclaw/default") {
  const chunk = {
    id: `chatcmpl-${++chunkCounter}`,
    object: "chat.completion.chunk",
    created: Math.floor(Date.now() / 1000),
    model,
    system_fingerprint: "fp_44709d6fcb",
    choices: [{ index: 0, delta, logprobs: null, finish_reason: finishReason }],
  };
  return `data: ${JSON.stringify(chunk)}\n\n`;
}

/** One event-stream line carrying a content piece. */
export function contentLine(text) {
  return chunkLine({ content: text });
}

/** An OpenAI-style error body. */
export function errorBody(message, code, type = "invalid_request_error") {
  return { error: { message, type, param: null, code } };
}

export async function startGatewayStandIn({ port = 0, token = "gateway-token" } = {}) {
  const log = [];
  const oneShots = [];
  const manual = [];
  const sockets = new Set();
  let models = ["openclaw/default"];
  let reply = {
    pieces: ["好的", "，我看看明天的安排。"],
    delayMs: 0,
    finishReason: "stop",
    refusal: false,
  };

  function takeOneShot(list, method, path) {
    const index = list.findIndex((entry) => matches(entry.match, method, path));
    return index < 0 ? null : list.splice(index, 1)[0];
  }

  function streamHead(response) {
    response.writeHead(200, {
      ...corsHeaders,
      "Content-Type": "text/event-stream; charset=utf-8",
      "Cache-Control": "no-cache",
    });
    response.flushHeaders();
  }

  function sendLines(response, lines, delayMs) {
    streamHead(response);
    let i = 0;
    const next = () => {
      if (response.destroyed) return;
      if (i === lines.length) return void response.end();
      response.write(lines[i++]);
      if (delayMs > 0) setTimeout(next, delayMs);
      else setImmediate(next);
    };
    next();
  }

  function sendEndless(response, { piece, delayMs = 10, oneLine = false }) {
    streamHead(response);
    // oneLine: the start of one content line, then its text without an end.
    if (oneLine) response.write('data: {"choices":[{"delta":{"content":"');
    const line = oneLine ? piece : contentLine(piece);
    const timer = setInterval(() => {
      if (response.destroyed) clearInterval(timer);
      else response.write(line);
    }, delayMs);
    response.on("close", () => clearInterval(timer));
  }

  function answerOneShot(request, response, answer) {
    if (answer.hang) return;
    if (answer.reset) {
      streamHead(response);
      response.write(contentLine("半句"), () =>
        setTimeout(() => request.socket.resetAndDestroy(), 20),
      );
      return;
    }
    if (answer.endless) return void sendEndless(response, answer.endless);
    if (answer.raw !== undefined) return void sendLines(response, [answer.raw], 0);
    if (answer.events) return void sendLines(response, answer.events, answer.delayMs ?? 0);
    const body =
      answer.body === undefined
        ? ""
        : typeof answer.body === "string"
          ? answer.body
          : JSON.stringify(answer.body);
    response
      .writeHead(answer.status ?? 200, {
        ...corsHeaders,
        "Content-Type":
          typeof answer.body === "string" ? "text/plain; charset=utf-8" : "application/json",
      })
      .end(body);
  }

  const server = createServer((request, response) => {
    const chunks = [];
    request.on("data", (chunk) => chunks.push(chunk));
    request.on("end", () => {
      const { pathname } = new URL(request.url ?? "/", "http://127.0.0.1");
      const method = request.method ?? "GET";
      const body = Buffer.concat(chunks).toString("utf8");
      log.push({ method, path: pathname, headers: request.headers, body, time: Date.now() });

      if (method === "OPTIONS") return void response.writeHead(204, corsHeaders).end();
      const oneShot = takeOneShot(oneShots, method, pathname);
      if (oneShot) return answerOneShot(request, response, oneShot.answer);

      const json = (status, value) =>
        response
          .writeHead(status, { ...corsHeaders, "Content-Type": "application/json" })
          .end(JSON.stringify(value));
      const known = ["/v1/models", "/v1/chat/completions"];
      if (!known.includes(pathname)) {
        return json(404, errorBody(`Unknown request URL: ${method} ${pathname}.`, "unknown_url"));
      }
      if (request.headers.authorization !== `Bearer ${token}`) {
        return json(401, errorBody("Incorrect API key provided.", "invalid_api_key"));
      }
      if (pathname === "/v1/models") {
        if (method !== "GET") return json(405, errorBody("Method not allowed.", null));
        return json(200, {
          object: "list",
          data: models.map((id) => ({
            id,
            object: "model",
            created: 1686935002,
            owned_by: "openclaw",
          })),
        });
      }
      if (method !== "POST") return json(405, errorBody("Method not allowed.", null));
      let model = "";
      try {
        model = JSON.parse(body).model;
      } catch {
        return json(400, errorBody("We could not parse the JSON body of your request.", null));
      }
      if (!models.includes(model)) {
        return json(
          404,
          errorBody(
            `The model \`${model}\` does not exist or you do not have access to it.`,
            "model_not_found",
          ),
        );
      }
      const live = takeOneShot(manual, method, pathname);
      if (live) {
        streamHead(response);
        live.attach(response);
        return;
      }
      const lines = [
        chunkLine({ role: "assistant", content: "" }, null, model),
        ...reply.pieces.map((piece) =>
          chunkLine(reply.refusal ? { refusal: piece } : { content: piece }, null, model),
        ),
        chunkLine({}, reply.finishReason, model),
        "data: [DONE]\n\n",
      ];
      sendLines(response, lines, reply.delayMs);
    });
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  const url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    token,
    log,
    requests(match = {}) {
      return log.filter((entry) => matches(match, entry.method, entry.path));
    },
    setModels(list) {
      models = [...list];
    },
    /** What every chat streams; finishReason of the last chunk, refusal: the pieces are one. */
    setReply(pieces, { delayMs = 0, finishReason = "stop", refusal = false } = {}) {
      reply = { pieces: [...pieces], delayMs, finishReason, refusal };
    },
    failNext(match, answer) {
      oneShots.push({ match, answer });
    },
    streamNext() {
      let response = null;
      let reach;
      const reached = new Promise((resolve) => (reach = resolve));
      const write = (text) => {
        if (!response) throw new Error("the chat request has not arrived yet");
        if (!response.destroyed) response.write(text);
      };
      manual.push({
        match: { method: "POST", path: "/v1/chat/completions" },
        attach(r) {
          response = r;
          reach();
        },
      });
      return {
        reached,
        send: (piece) => write(contentLine(piece)),
        line: (text) => write(text),
        end: () => {
          write("data: [DONE]\n\n");
          response.end();
        },
        closed: () => response?.destroyed || response?.writableEnded || false,
      };
    },
    close() {
      return new Promise((resolve) => {
        for (const socket of sockets) socket.destroy();
        server.close(() => resolve());
      });
    },
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const arg = (name) => {
    const i = process.argv.indexOf(name);
    return i >= 0 ? process.argv[i + 1] : undefined;
  };
  const gateway = await startGatewayStandIn({
    port: Number(arg("--port") ?? 0),
    token: arg("--token") ?? "gateway-token",
  });
  console.log(`gateway stand-in on ${gateway.url}`);
}
