// Browser harness for the page's end-to-end tests.
//
// It serves the built page (default $TAVREL_BUILD_DIR/page, else build/page)
// over HTTP on 127.0.0.1 at a free port and drives Debian's chromium through
// playwright-core. Each openPage() gets a new browser context, so storage,
// cookies and emulation never leak between tests.
//
//   import { test, before, after } from "node:test";
//   import { startHarness } from "../lib/page-harness.mjs";
//
//   let harness;
//   before(async () => { harness = await startHarness(); });
//   after(() => harness?.close());
//
//   test("opens", async () => {
//     const view = await harness.openPage({
//       colorScheme: "dark",              // "light" (default) | "dark"
//       reducedMotion: "reduce",          // "no-preference" (default) | "reduce"
//       storage: { "tavrel.data.v1": JSON.stringify(doc) }, // local storage before load
//       clock: Date.parse("2025-03-10T09:00:00+01:00"),      // fake clock (optional)
//       viewport: { width: 1360, height: 880 },            // optional
//       path: "index.html",                                 // optional
//     });
//     await view.page.getByRole("navigation").waitFor();
//     await view.screenshot("today-dark");  // $TAVREL_TEST_OUTPUT/today-dark.png
//     assert.deepEqual(view.errors, []);   // page errors and console errors
//     await view.close();
//   });
//
// With `clock`, Playwright's fake clock is installed before the page loads;
// move it with view.page.clock.runFor(ms) or fastForward(ms). A value with
// { time, fixed: true } pins Date.now() instead, leaving timers real.
// harness.screenshot(page, name) saves any Playwright page the same way.

import { createServer } from "node:http";
import { mkdir, readFile, stat } from "node:fs/promises";
import path from "node:path";
import { chromium } from "playwright-core";

const contentTypes = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json; charset=utf-8",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".jpg": "image/jpeg",
  ".jpeg": "image/jpeg",
  ".webp": "image/webp",
  ".ico": "image/x-icon",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
  ".txt": "text/plain; charset=utf-8",
  ".map": "application/json; charset=utf-8",
  ".wasm": "application/wasm",
};

export function defaultPageDir() {
  const buildDir = process.env.TAVREL_BUILD_DIR || path.resolve("build");
  return path.join(buildDir, "page");
}

export function testOutputDir() {
  return process.env.TAVREL_TEST_OUTPUT || path.resolve("test-output");
}

/** Serves `root` read-only on 127.0.0.1; resolves to { url, close }. */
export async function serveFolder(root) {
  const base = path.resolve(root);
  await stat(path.join(base, "index.html")).catch(() => {
    throw new Error(`no built page in ${base} (run \`make build\` first)`);
  });
  const server = createServer(async (req, res) => {
    try {
      const { pathname } = new URL(req.url ?? "/", "http://127.0.0.1");
      let rel = decodeURIComponent(pathname);
      if (rel.endsWith("/")) rel += "index.html";
      const file = path.resolve(base, "." + rel);
      // Never serve anything outside the page folder.
      if (file !== base && !file.startsWith(base + path.sep)) {
        res.writeHead(403).end();
        return;
      }
      const body = await readFile(file);
      res.writeHead(200, {
        "Content-Type":
          contentTypes[path.extname(file).toLowerCase()] ?? "application/octet-stream",
        "Cache-Control": "no-store",
      });
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain; charset=utf-8" }).end("not found");
    }
  });
  await new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve());
  });
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections?.();
        server.close(() => resolve());
      }),
  };
}

/**
 * Launches Debian's chromium. Playwright gives every launch a fresh profile
 * folder of its own and removes it on close.
 */
export async function launchChromium() {
  const browser = await chromium.launch({
    executablePath: process.env.TAVREL_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    // The sandbox cannot start as root; everyone else keeps it.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-quic",
    ],
    timeout: 30_000,
  });
  return {
    browser,
    close: () => browser.close().catch(() => {}),
  };
}

/** Saves a full-page screenshot of `page` as NAME.png in the test output folder. */
export async function screenshot(page, name) {
  const dir = testOutputDir();
  await mkdir(dir, { recursive: true });
  const file = path.join(dir, `${name.replace(/[^\w.-]+/g, "-")}.png`);
  await page.screenshot({ path: file, fullPage: true, animations: "disabled" });
  return file;
}

/**
 * Serves the page folder and starts the browser. Resolves to
 * { url, browser, openPage(options), screenshot(page, name), close() }.
 */
export async function startHarness({ dir = defaultPageDir() } = {}) {
  const server = await serveFolder(dir);
  let chrome;
  try {
    chrome = await launchChromium();
  } catch (err) {
    await server.close();
    throw err;
  }
  const contexts = new Set();

  async function openPage({
    colorScheme = "light",
    reducedMotion = "no-preference",
    storage = {},
    clock = undefined,
    viewport = { width: 1360, height: 880 },
    path: pagePath = "index.html",
    locale = "zh-CN",
    timezoneId = "Europe/Berlin",
  } = {}) {
    const origin = new URL(server.url).origin;
    const context = await chrome.browser.newContext({
      colorScheme,
      reducedMotion,
      viewport,
      locale,
      timezoneId,
      storageState: {
        cookies: [],
        origins: [
          {
            origin,
            localStorage: Object.entries(storage).map(([name, value]) => ({
              name,
              value: typeof value === "string" ? value : JSON.stringify(value),
            })),
          },
        ],
      },
    });
    contexts.add(context);
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (err) => errors.push(String(err?.stack ?? err)));
    page.on("console", (msg) => {
      // The browser asks for a favicon on its own; the page has none.
      if (msg.type() === "error" && !/\/favicon\.ico$/.test(msg.location()?.url ?? "")) {
        errors.push(msg.text());
      }
    });
    if (clock !== undefined) {
      const spec = typeof clock === "object" && !(clock instanceof Date) ? clock : { time: clock };
      if (spec.fixed) await page.clock.setFixedTime(spec.time);
      else await page.clock.install({ time: spec.time });
    }
    await page.goto(new URL(pagePath, server.url).href, { waitUntil: "load" });
    return {
      page,
      context,
      errors,
      screenshot: (name) => screenshot(page, name),
      close: async () => {
        contexts.delete(context);
        await context.close().catch(() => {});
      },
    };
  }

  return {
    url: server.url,
    browser: chrome.browser,
    openPage,
    screenshot,
    close: async () => {
      for (const context of contexts) await context.close().catch(() => {});
      await chrome.close();
      await server.close();
    },
  };
}
