// A stand-in for GitHub's gist API on 127.0.0.1, for the sync tests (Vitest and the browser).
// It answers as GitHub's REST docs and its API description (github/rest-api-description) show.
//
//   const github = await startGithubStandIn();          // { port } to pick one
//   github.addAccount("token-a");                       // { gistScope: false } for a token without it
//   const id = github.addGist("token-a", { files: { "tavrel-sync.json": "{}" } });
//   ... point the page at github.url ...
//   github.log                                          // every request, in order
//   github.failNext({ method: "PATCH" }, { status: 500 }); // one-shot answer
//   github.failNext({ path: "/gists" }, rateLimitAnswer({ resetAt })); // a limit, with its headers
//   const held = github.hold({ method: "GET", path: /^\/gists\/\w+$/ });
//   await held.reached; ...; held.release();            // stall one answer
//   github.setClock(() => ms) / setClock(null)          // the Date header's time / no Date header
//   await github.close();
//
// API routes: GET /gists?per_page=&page= (the account's gists, newest first), POST /gists,
// GET /gists/ID, PATCH /gists/ID (a file set to null is removed). Unknown tokens get 401; a
// token without the gist scope gets 404 on listing, creating and updating (reading a secret
// gist needs no scope). A file over 1 MB comes truncated, as GitHub's gist docs say.
//
// Raw files live on a second origin (github.rawUrl), as on gist.githubusercontent.com: GET
// /USER/ID/raw/REV/NAME gives a file's whole text to anyone, token or not; its log entries
// carry origin "raw".
//
// CORS is answered as GitHub publishes it (docs "Using CORS and JSONP to make cross-origin
// requests"): a preflight allows only the headers below, so a browser blocks a call that
// sends any other.
//
// Run alone: node tests/stand-ins/github.mjs [--port N] [--token T ...]

import { createServer } from "node:http";
import { createHash, randomBytes } from "node:crypto";
import { matches } from "./request-match.mjs";

export const corsAllowHeaders =
  "Authorization, Content-Type, If-Match, If-Modified-Since, If-None-Match, If-Unmodified-Since, X-GitHub-OTP, X-Requested-With";
const corsHeaders = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Expose-Headers":
    "ETag, Link, Location, Retry-After, X-GitHub-OTP, X-RateLimit-Limit, X-RateLimit-Remaining, X-RateLimit-Used, X-RateLimit-Resource, X-RateLimit-Reset, X-OAuth-Scopes, X-Accepted-OAuth-Scopes, X-Poll-Interval, X-GitHub-Media-Type, X-GitHub-SSO, X-GitHub-Request-Id, Deprecation, Sunset",
};
const preflightHeaders = {
  ...corsHeaders,
  "Access-Control-Allow-Headers": corsAllowHeaders,
  "Access-Control-Allow-Methods": "GET, POST, PATCH, PUT, DELETE",
  "Access-Control-Max-Age": "86400",
};

/** The gist API hands out at most this much of a file's content. */
export const truncateBytes = 1024 * 1024;

/**
 * A rate-limit answer as GitHub's "Rate limits for the REST API" docs describe it: "If you
 * exceed your primary rate limit, you will receive a 403 or 429 response, and the
 * x-ratelimit-remaining header will be 0"; a secondary limit: "If the retry-after response
 * header is present, you should not retry your request until after that many seconds".
 */
export function rateLimitAnswer({ status = 403, resetAt, retryAfter } = {}) {
  const headers = {};
  if (resetAt !== undefined) {
    Object.assign(headers, {
      "x-ratelimit-limit": "5000",
      "x-ratelimit-remaining": "0",
      "x-ratelimit-used": "5000",
      "x-ratelimit-reset": String(Math.floor(resetAt / 1000)),
      "x-ratelimit-resource": "core",
    });
  }
  if (retryAfter !== undefined) headers["retry-after"] = String(retryAfter);
  const body =
    retryAfter !== undefined
      ? {
          message:
            "You have exceeded a secondary rate limit. Please wait a few minutes before you try again. If you reach out to GitHub Support for help, please include the request ID 8844:3EDF1D:1F13C4:2BB820:652AAB04.",
          documentation_url:
            "https://docs.github.com/rest/overview/rate-limits-for-the-rest-api#about-secondary-rate-limits",
        }
      : {
          message: "API rate limit exceeded for user ID 1.",
          documentation_url:
            "https://docs.github.com/rest/overview/rate-limits-for-the-rest-api#about-rate-limits",
        };
  return { status, headers, body };
}

function errorBody(status, message, doc = "https://docs.github.com/rest") {
  return { message, documentation_url: doc, status: String(status) };
}

export async function startGithubStandIn({ port = 0 } = {}) {
  // The server's clock for the Date header of every answer; null sends none.
  let clock = () => Date.now();
  /** token → { revoked, gistScope, gists: id[] } */
  const accounts = new Map();
  /** id → { id, token, description, public, files: Map name → { content, truncated, rawUrl } } */
  const gists = new Map();
  const log = [];
  const oneShots = [];
  const holds = [];
  let url = "";
  let rawUrl = "";
  let counter = 0;

  const newGistId = () =>
    `${(++counter).toString(16).padStart(4, "0")}${randomBytes(6).toString("hex")}`;
  const revision = (content) => createHash("sha1").update(content).digest("hex");

  function fileJson(gist, name, file, withContent) {
    const out = {
      filename: name,
      type: "application/json",
      language: "JSON",
      raw_url:
        file.rawUrl ??
        `${rawUrl}/tavrel-user/${gist.id}/raw/${revision(file.content)}/${encodeURIComponent(name)}`,
      size: Buffer.byteLength(file.content),
    };
    if (withContent) {
      const bytes = Buffer.from(file.content);
      if (bytes.length > truncateBytes) {
        out.truncated = true;
        out.content = bytes.subarray(0, truncateBytes).toString("utf8");
      } else if (file.truncated) {
        out.truncated = true;
        out.content = file.content.slice(0, Math.floor(file.content.length / 2));
      } else {
        out.truncated = false;
        out.content = file.content;
      }
      if (file.nullContent) out.content = null;
      if (file.noRawUrl) delete out.raw_url;
    }
    return out;
  }

  function gistJson(gist, withContent) {
    const files = {};
    for (const [name, file] of gist.files) files[name] = fileJson(gist, name, file, withContent);
    return {
      id: gist.id,
      url: `${url}/gists/${gist.id}`,
      description: gist.description,
      public: gist.public,
      files,
    };
  }

  function send(res, status, body, headers = {}) {
    const text = typeof body === "string" ? body : JSON.stringify(body);
    res.writeHead(status, {
      "Content-Type":
        typeof body === "string" ? "text/plain; charset=utf-8" : "application/json; charset=utf-8",
      "Cache-Control": "no-store",
      ...corsHeaders,
      "x-ratelimit-limit": "5000",
      "x-ratelimit-remaining": "4999",
      "x-ratelimit-reset": String(Math.floor(Date.now() / 1000) + 3600),
      "x-ratelimit-used": "1",
      "x-ratelimit-resource": "core",
      ...headers,
    });
    res.end(text);
  }

  function handle(req, res, body, path, query) {
    const method = req.method;
    const auth = req.headers.authorization ?? "";
    const token = auth.startsWith("Bearer ") ? auth.slice(7) : "";
    const account = accounts.get(token);
    if (!account || account.revoked) return send(res, 401, errorBody(401, "Bad credentials"));
    const notFound = () => send(res, 404, errorBody(404, "Not Found"));

    let m;
    if (method === "GET" && path === "/gists") {
      if (!account.gistScope) return notFound();
      const perPage = Math.min(Number(query.get("per_page") ?? 30) || 30, 100);
      const page = Math.max(Number(query.get("page") ?? 1) || 1, 1);
      const list = [...account.gists].reverse().map((id) => gistJson(gists.get(id), false));
      return send(res, 200, list.slice((page - 1) * perPage, page * perPage));
    }
    if (method === "POST" && path === "/gists") {
      if (!account.gistScope) return notFound();
      let input;
      try {
        input = JSON.parse(body);
      } catch {
        return send(res, 400, errorBody(400, "Problems parsing JSON"));
      }
      const gist = {
        id: newGistId(),
        token,
        description: input.description ?? "",
        public: input.public === true,
        files: new Map(),
      };
      for (const [name, file] of Object.entries(input.files ?? {})) {
        if (file && typeof file.content === "string")
          gist.files.set(name, { content: file.content });
      }
      gists.set(gist.id, gist);
      account.gists.push(gist.id);
      return send(res, 201, gistJson(gist, true));
    }
    if ((m = /^\/gists\/([^/]+)$/.exec(path))) {
      const gist = gists.get(decodeURIComponent(m[1]));
      if (!gist || gist.token !== token) return notFound();
      if (method === "GET") return send(res, 200, gistJson(gist, true));
      if (method === "PATCH") {
        if (!account.gistScope) return notFound();
        let input;
        try {
          input = JSON.parse(body);
        } catch {
          return send(res, 400, errorBody(400, "Problems parsing JSON"));
        }
        for (const [name, file] of Object.entries(input.files ?? {})) {
          if (file === null) gist.files.delete(name);
          else if (typeof file.content === "string")
            gist.files.set(name, { content: file.content });
        }
        return send(res, 200, gistJson(gist, true));
      }
    }
    return notFound();
  }

  function handleRaw(req, res, path) {
    const m = /^\/[^/]+\/([^/]+)\/raw\/[^/]+\/([^/]+)$/.exec(path);
    const gist = m && req.method === "GET" ? gists.get(decodeURIComponent(m[1])) : undefined;
    const file = gist?.files.get(decodeURIComponent(m[2]));
    const headers = { "Access-Control-Allow-Origin": "*", "Cache-Control": "no-store" };
    if (!file) {
      res.writeHead(404, { ...headers, "Content-Type": "text/plain; charset=utf-8" });
      res.end("404: Not Found");
      return;
    }
    res.writeHead(200, { ...headers, "Content-Type": "text/plain; charset=utf-8" });
    res.end(file.content);
  }

  function takeFirst(list, method, path) {
    const index = list.findIndex((entry) => matches(entry.match, method, path));
    return index < 0 ? null : list.splice(index, 1)[0];
  }

  function server(origin) {
    return createServer((req, res) => {
      res.sendDate = false;
      if (clock) res.setHeader("Date", new Date(clock()).toUTCString());
      const chunks = [];
      req.on("data", (chunk) => chunks.push(chunk));
      req.on("end", async () => {
        const body = Buffer.concat(chunks).toString("utf8");
        const target = new URL(req.url ?? "/", "http://127.0.0.1");
        const path = target.pathname;
        if (req.method === "OPTIONS") {
          res.writeHead(204, origin === "api" ? preflightHeaders : corsHeaders).end();
          return;
        }
        log.push({
          origin,
          method: req.method,
          path: path + target.search,
          headers: { ...req.headers },
          body,
          time: Date.now(),
        });
        const held = takeFirst(holds, req.method, path);
        if (held) {
          held.arrived();
          await held.gate;
        }
        const shot = takeFirst(oneShots, req.method, path);
        if (shot) {
          const { answer } = shot;
          if (answer.reset) {
            req.socket.destroy();
            return;
          }
          const status = answer.status ?? 200;
          if (answer.raw !== undefined) {
            res.writeHead(status, {
              "Content-Type": "application/json",
              ...corsHeaders,
              ...answer.headers,
            });
            res.end(answer.raw);
            return;
          }
          send(res, status, answer.body ?? errorBody(status, `status ${status}`), answer.headers);
          return;
        }
        if (origin === "raw") handleRaw(req, res, path);
        else handle(req, res, body, path, target.searchParams);
      });
    });
  }

  const listen = async (s) => {
    await new Promise((resolve, reject) => {
      s.once("error", reject);
      s.listen(s === apiServer ? port : 0, "127.0.0.1", resolve);
    });
    return `http://127.0.0.1:${s.address().port}`;
  };
  const apiServer = server("api");
  const rawServer = server("raw");
  url = await listen(apiServer);
  rawUrl = await listen(rawServer);

  return {
    url,
    rawUrl,
    log,
    /** Requests seen so far that match { method, path, origin } (origin "api" unless given). */
    requests: (match = {}) =>
      log.filter(
        (r) =>
          r.origin === (match.origin ?? "api") && matches(match, r.method, r.path.split("?")[0]),
      ),
    addAccount(token, { gistScope = true } = {}) {
      if (!accounts.has(token)) accounts.set(token, { revoked: false, gistScope, gists: [] });
    },
    revoke(token) {
      const account = accounts.get(token);
      if (account) account.revoked = true;
    },
    /** Takes the gist scope from a token (or gives it back): listing, creating, updating get 404. */
    setGistScope(token, gistScope) {
      const account = accounts.get(token);
      if (account) account.gistScope = gistScope;
    },
    /** Adds a gist; files maps names to texts or to { content, truncated, rawUrl, nullContent, noRawUrl }. */
    addGist(token, { files = {}, description = "", public: isPublic = false } = {}) {
      this.addAccount(token);
      const gist = { id: newGistId(), token, description, public: isPublic, files: new Map() };
      for (const [name, file] of Object.entries(files)) {
        gist.files.set(name, typeof file === "string" ? { content: file } : { ...file });
      }
      gists.set(gist.id, gist);
      accounts.get(token).gists.push(gist.id);
      return gist.id;
    },
    /** The time answers carry in their Date header (a function giving ms), or null for none. */
    setClock(now) {
      clock = now;
    },
    gistIds: (token) => [...(accounts.get(token)?.gists ?? [])],
    gist: (id) => gists.get(id),
    fileText: (id, name = "tavrel-sync.json") => gists.get(id)?.files.get(name)?.content ?? null,
    setFile(id, name, file) {
      gists.get(id).files.set(name, typeof file === "string" ? { content: file } : { ...file });
    },
    deleteGist(id) {
      const gist = gists.get(id);
      if (!gist) return;
      gists.delete(id);
      const account = accounts.get(gist.token);
      account.gists = account.gists.filter((g) => g !== id);
    },
    /**
     * The next matching request (on either origin) gets this answer: { status, body, headers }
     * | { status, raw, headers } | { reset: true }.
     */
    failNext(match, answer) {
      oneShots.push({ match, answer });
    },
    /** Stalls the next matching request until release(); reached resolves when it arrives. */
    hold(match) {
      let arrived;
      let release;
      const reached = new Promise((resolve) => (arrived = resolve));
      const gate = new Promise((resolve) => (release = resolve));
      holds.push({ match, arrived, gate });
      return { reached, release };
    },
    close: () =>
      Promise.all(
        [apiServer, rawServer].map(
          (s) =>
            new Promise((resolve) => {
              s.closeAllConnections?.();
              s.close(() => resolve());
            }),
        ),
      ).then(() => undefined),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const portIndex = args.indexOf("--port");
  const standIn = await startGithubStandIn({
    port: portIndex >= 0 ? Number(args[portIndex + 1]) : 0,
  });
  args.forEach((arg, i) => arg === "--token" && standIn.addAccount(args[i + 1]));
  console.log(`GitHub stand-in on ${standIn.url}, raw files on ${standIn.rawUrl}`);
}
