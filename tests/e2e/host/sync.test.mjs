// Gist sync in the real window: the page's GitHub calls go through the host's HTTP service,
// and a sync file over a megabyte, which GitHub hands out truncated, is read whole from the
// raw files' own origin without the token.
//
// GitHub's clock runs an hour ahead of this machine's here: inside the host its Date header is
// readable, and the page keeps the offset beside its sync keys.
//
// The page's API base is a build setting; the test program sends that address to the
// stand-in instead (--http-rewrite).
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { buildDir, startHost } from "../lib/host-harness.mjs";
import { until } from "../lib/wait.mjs";
import { startGithubStandIn, truncateBytes } from "../../stand-ins/github.mjs";

const token = "host-sync-token";

function apiBase() {
  const cache = readFileSync(path.join(buildDir, "CMakeCache.txt"), "utf8");
  return /^TAVREL_GITHUB_API:STRING=(.*)$/m.exec(cache)?.[1]?.replace(/\/+$/, "") ?? "";
}

/** A sync file of a few years' ideas: more than GitHub's API hands out in one answer. */
function bigSyncFile(count) {
  const ideas = {};
  for (let i = 0; i < count; i++) {
    ideas[`idea-${String(i).padStart(5, "0")}`] = {
      data: { createdAt: 1_700_000_000_000 + i, text: `想法 ${i} ${"复习错题".repeat(40)}` },
      deleted: false,
      updatedAt: 1_700_000_000_000 + i,
    };
  }
  return JSON.stringify({ ideas, schema: 1 });
}

/** Sets a React-controlled field's text as typing would. */
function typeInto(selector, value) {
  const field = document.querySelector(selector);
  Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(field, value);
  field.dispatchEvent(new Event("input", { bubbles: true }));
}

/** Clicks the first button whose text is `label`; false when there is none yet. */
function clickButton(label) {
  const button = [...document.querySelectorAll("button")].find(
    (b) => b.textContent.trim() === label && !b.disabled,
  );
  button?.click();
  return Boolean(button);
}

/** A page function, for waitFor, that clicks the button `label` once it is there. */
const clicking = (label) => new Function(`return (${clickButton})(${JSON.stringify(label)})`);

describe("gist sync in the host", () => {
  let github;
  let host;
  before(async () => {
    github = await startGithubStandIn();
    github.addAccount(token);
    github.setClock(() => Date.now() + 3_600_000);
    host = await startHost({ args: [`--http-rewrite=${apiBase()}=${github.url}`] });
    await host.waitForPage();
  });
  after(async () => {
    await host?.close();
    await github?.close();
  });

  test("connects through the host's HTTP service and reads a truncated file from the raw origin", async () => {
    const file = bigSyncFile(3000);
    assert.ok(Buffer.byteLength(file) > truncateBytes, "the file is over a megabyte");
    const gistId = github.addGist(token, { files: { "tavrel-sync.json": file } });

    await host.execute(() =>
      /** @type {HTMLElement} */ (document.querySelector(".sync-chip")).click(),
    );
    await host.waitFor(clicking("统计与设置"), { what: "the settings tab" });
    const field = 'input[placeholder="粘贴 GitHub 令牌"]';
    await host.waitFor(new Function(`return !!document.querySelector(${JSON.stringify(field)})`), {
      what: "the token field",
    });
    await host.execute(typeInto, field, token);
    await host.waitFor(clicking("连接"), { what: "连接" });
    await host.waitFor(clicking("用云端替换本机"), {
      what: "the first-sync question",
      timeoutMs: 30_000,
    });
    await host.waitFor(
      () => /^已同步 \d\d:\d\d$/.test(document.querySelector(".sync-chip")?.textContent ?? ""),
      { what: "the chip to read 已同步", timeoutMs: 30_000 },
    );

    // Every API call came from the host (libcurl's agent, the version header it may send).
    const api = github.requests();
    assert.deepEqual(
      api.map((r) => `${r.method} ${r.path}`),
      ["GET /gists?per_page=100&page=1", `GET /gists/${gistId}`],
    );
    for (const call of api) {
      assert.match(call.headers["user-agent"] ?? "", /^Tavrel\//);
      assert.equal(call.headers.authorization, `Bearer ${token}`);
      assert.equal(call.headers["x-github-api-version"], "2022-11-28");
    }
    const raw = github.requests({ origin: "raw" });
    assert.equal(raw.length, 1);
    assert.match(raw[0].path, new RegExp(`/${gistId}/raw/`));
    assert.equal(raw[0].headers.authorization, undefined, "the token stays with the API");
    assert.match(raw[0].headers["user-agent"] ?? "", /^Tavrel\//);

    // The whole file arrived: the last idea is on the Ideas page; the gist was not rewritten.
    await host.waitFor(clicking("想法"), { what: "the Ideas tab" });
    await host.waitFor(() => document.body.textContent.includes("想法 2999 "), {
      what: "the last idea",
    });
    assert.equal(github.fileText(gistId), file);
    await host.screenshot("host-sync-ideas");

    const clockFile = path.join(host.dataDir, "store", "tavrel.sync.clock");
    await until(() => existsSync(clockFile), { what: "the stored clock offset" });
    const offset = Number(readFileSync(clockFile, "utf8"));
    assert.ok(Math.abs(offset - 3_600_000) < 2_000, `offset ${offset} is GitHub's hour ahead`);
  });
});
