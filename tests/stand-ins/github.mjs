// A stand-in for GitHub's gist API on 127.0.0.1, for the sync tests (Vitest and the browser).
//
//   const github = await startGithubStandIn();          // { port } to pick one
//   github.addAccount("token-a");
//   const id = github.addGist("token-a", { files: { "tavrel-sync.json": "{}" } });
//   ... point the page at github.url ...
//   github.log                                          // every request, in order
//   github.failNext({ method: "PATCH" }, { status: 500 }); // one-shot answer
//   const held = github.hold({ method: "GET", path: /^\/gists\/\w+$/ });
//   await held.reached; ...; held.release();            // stall one answer
//   await github.close();
//
// Routes: GET /gists?per_page=&page= (the account's gists, newest first), POST /gists,
// GET /gists/ID, PATCH /gists/ID (a file set to null is removed), GET /raw/ID/NAME (a file's
// whole text). Every answer carries CORS headers and preflights are answered, so a page on
// another origin can call it. Unknown tokens get 401.
//
// Run alone: node tests/stand-ins/github.mjs [--port N] [--token T ...]

import { createServer } from "node:http";
import { randomBytes } from "node:crypto";
import { matches } from "./request-match.mjs";

const corsHeaders = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, PATCH, OPTIONS",
  "Access-Control-Allow-Headers": "Authorization, Accept, Content-Type, X-GitHub-Api-Version",
  "Access-Control-Max-Age": "600",
};

export async function startGithubStandIn({ port = 0 } = {}) {
  /** token → { revoked, gists: id[] } */
  const accounts = new Map();
  /** id → { id, token, description, public, files: Map name → { content, truncated, rawUrl } } */
  const gists = new Map();
  const log = [];
  const oneShots = [];
  const holds = [];
  let url = "";
  let counter = 0;

  const newGistId = () =>
    `${(++counter).toString(16).padStart(4, "0")}${randomBytes(6).toString("hex")}`;

  function fileJson(gist, name, file, withContent) {
    const out = {
      filename: name,
      type: "application/json",
      language: "JSON",
      raw_url: file.rawUrl ?? `${url}/raw/${gist.id}/${encodeURIComponent(name)}`,
      size: Buffer.byteLength(file.content),
    };
    if (withContent) {
      if (file.truncated) {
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
      "Content-Type": typeof body === "string" ? "text/plain; charset=utf-8" : "application/json",
      "Cache-Control": "no-store",
      ...corsHeaders,
      ...headers,
    });
    res.end(text);
  }

  function handle(req, res, body, path, query) {
    const method = req.method;
    const auth = req.headers.authorization ?? "";
    const token = auth.startsWith("Bearer ") ? auth.slice(7) : "";
    const account = accounts.get(token);
    if (!account || account.revoked) return send(res, 401, { message: "Bad credentials" });

    let m;
    if (method === "GET" && path === "/gists") {
      const perPage = Math.min(Number(query.get("per_page") ?? 30) || 30, 100);
      const page = Math.max(Number(query.get("page") ?? 1) || 1, 1);
      const list = [...account.gists].reverse().map((id) => gistJson(gists.get(id), false));
      return send(res, 200, list.slice((page - 1) * perPage, page * perPage));
    }
    if (method === "POST" && path === "/gists") {
      let input;
      try {
        input = JSON.parse(body);
      } catch {
        return send(res, 400, { message: "Problems parsing JSON" });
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
      if (!gist || gist.token !== token) return send(res, 404, { message: "Not Found" });
      if (method === "GET") return send(res, 200, gistJson(gist, true));
      if (method === "PATCH") {
        let input;
        try {
          input = JSON.parse(body);
        } catch {
          return send(res, 400, { message: "Problems parsing JSON" });
        }
        for (const [name, file] of Object.entries(input.files ?? {})) {
          if (file === null) gist.files.delete(name);
          else if (typeof file.content === "string")
            gist.files.set(name, { content: file.content });
        }
        return send(res, 200, gistJson(gist, true));
      }
    }
    if (method === "GET" && (m = /^\/raw\/([^/]+)\/([^/]+)$/.exec(path))) {
      const gist = gists.get(decodeURIComponent(m[1]));
      const file = gist?.files.get(decodeURIComponent(m[2]));
      if (!file) return send(res, 404, "404: Not Found");
      return send(res, 200, file.content);
    }
    return send(res, 404, { message: "Not Found" });
  }

  const server = createServer((req, res) => {
    const chunks = [];
    req.on("data", (chunk) => chunks.push(chunk));
    req.on("end", async () => {
      const body = Buffer.concat(chunks).toString("utf8");
      const target = new URL(req.url ?? "/", "http://127.0.0.1");
      const path = target.pathname;
      if (req.method === "OPTIONS") {
        res.writeHead(204, corsHeaders).end();
        return;
      }
      log.push({
        method: req.method,
        path: path + target.search,
        headers: { ...req.headers },
        body,
        time: Date.now(),
      });
      const holdIndex = holds.findIndex((h) => matches(h.match, req.method, path));
      if (holdIndex >= 0) {
        const [held] = holds.splice(holdIndex, 1);
        held.arrived();
        await held.gate;
      }
      const shotIndex = oneShots.findIndex((s) => matches(s.match, req.method, path));
      if (shotIndex >= 0) {
        const [{ answer }] = oneShots.splice(shotIndex, 1);
        if (answer.reset) {
          req.socket.destroy();
          return;
        }
        const status = answer.status ?? 200;
        if (answer.raw !== undefined) {
          res.writeHead(status, { "Content-Type": "application/json", ...corsHeaders });
          res.end(answer.raw);
          return;
        }
        send(res, status, answer.body ?? { message: `status ${status}` });
        return;
      }
      handle(req, res, body, path, target.searchParams);
    });
  });

  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", resolve);
  });
  url = `http://127.0.0.1:${server.address().port}`;

  return {
    url,
    log,
    /** Requests seen so far that match { method, path }. */
    requests: (match = {}) => log.filter((r) => matches(match, r.method, r.path.split("?")[0])),
    addAccount(token) {
      if (!accounts.has(token)) accounts.set(token, { revoked: false, gists: [] });
    },
    revoke(token) {
      const account = accounts.get(token);
      if (account) account.revoked = true;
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
    /** The next matching request gets this answer: { status, body } | { raw } | { reset: true }. */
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
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const portIndex = args.indexOf("--port");
  const standIn = await startGithubStandIn({
    port: portIndex >= 0 ? Number(args[portIndex + 1]) : 0,
  });
  args.forEach((arg, i) => arg === "--token" && standIn.addAccount(args[i + 1]));
  console.log(`GitHub stand-in on ${standIn.url}`);
}
