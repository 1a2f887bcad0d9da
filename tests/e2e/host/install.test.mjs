// `make install` into a staging folder (DESTDIR) and what a desktop needs of
// it: the desktop entry passes desktop-file-validate, the installed program
// started through its bin link opens the window with the page and its icon,
// finds its launch folder and restarts into a replaced program file; `make
// uninstall` takes it all away again.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import {
  copyFileSync,
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  renameSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, describe, test } from "node:test";
import { buildDir, hostBinary, startHost, testOutput } from "../lib/host-harness.mjs";
import { sleep, until } from "../lib/wait.mjs";
import { colourCount, startDisplay, writePng } from "../lib/x11.mjs";

const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
const prefix = "/opt/tavrel-e2e";
const builtinVersion = JSON.parse(
  readFileSync(path.join(repoRoot, "launch-content/bundle.json"), "utf8"),
).version;

const make = (target, destdir) =>
  execFileSync(
    "make",
    [
      "--no-print-directory",
      "-C",
      repoRoot,
      target,
      `BUILD_DIR=${buildDir}`,
      `DESTDIR=${destdir}`,
      `PREFIX=${prefix}`,
    ],
    { encoding: "utf8" },
  );

// Width and height from a PNG file's header.
const pngSize = (file) => {
  const bytes = readFileSync(file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
};

// Every file and link below a folder (folders left out).
const filesBelow = (dir) =>
  readdirSync(dir, { recursive: true, encoding: "utf8" }).filter(
    (name) => !lstatSync(path.join(dir, name)).isDirectory(),
  );

describe("the installed program", () => {
  let work;
  let stage;
  let root; // the prefix inside the staging folder
  before(() => {
    work = mkdtempSync(path.join(tmpdir(), "tavrel-install-"));
    stage = path.join(work, "stage");
    root = path.join(stage, prefix);
    make("install", stage);
  });
  after(() => {
    if (work) rmSync(work, { recursive: true, force: true });
  });

  test("is laid out below the prefix with a relative bin link", () => {
    assert.equal(readlinkSync(path.join(root, "bin/tavrel")), "../lib/tavrel/tavrel");
    assert.ok(existsSync(path.join(root, "bin/tavrel")), "the link resolves");
    assert.equal(lstatSync(path.join(root, "lib/tavrel/tavrel")).mode & 0o777, 0o755);
    const bundle = JSON.parse(
      readFileSync(path.join(root, "lib/tavrel/launch/bundle.json"), "utf8"),
    );
    assert.equal(bundle.version, builtinVersion);
    for (const [size, pixels] of [
      ["32x32", 32],
      ["128x128", 128],
      ["256x256", 256],
    ])
      assert.deepEqual(
        pngSize(path.join(root, `share/icons/hicolor/${size}/apps/com.tavrel.desktop.png`)),
        [pixels, pixels],
      );
    assert.match(
      readFileSync(
        path.join(root, "share/icons/hicolor/scalable/apps/com.tavrel.desktop.svg"),
        "utf8",
      ),
      /<svg/,
    );
  });

  test("has a desktop entry that desktop-file-validate accepts", () => {
    const entry = path.join(root, "share/applications/com.tavrel.desktop.desktop");
    // Hints (two main categories) are no faults; errors and warnings are.
    const report = execFileSync("desktop-file-validate", [entry], { encoding: "utf8" });
    assert.doesNotMatch(report, /error|warning/, report);
    const text = readFileSync(entry, "utf8");
    const key = (name) =>
      text.match(new RegExp(`^${name.replace(/[[\]]/g, "\\$&")}=(.*)$`, "m"))?.[1];
    assert.equal(key("Name"), "Tavrel");
    assert.match(key("Name[zh_CN]"), /\p{Script=Han}/u);
    assert.equal(key("Exec"), `"${prefix}/bin/tavrel"`);
    assert.equal(key("Icon"), "com.tavrel.desktop");
    assert.deepEqual(key("Categories").split(";").filter(Boolean).slice(0, 2), [
      "Office",
      "Education",
    ]);
    assert.equal(key("StartupWMClass"), "tavrel");
  });

  test("starts through its link and shows the page in a window with its icon", async () => {
    const screen = await startDisplay(1280, 720);
    const home = path.join(work, "home");
    mkdirSync(home, { recursive: true });
    const program = spawn(path.join(root, "bin/tavrel"), [], {
      env: {
        ...process.env,
        DISPLAY: screen.display,
        HOME: home,
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CACHE_HOME: path.join(home, "cache"),
        XDG_CONFIG_HOME: path.join(home, "config"),
      },
      stdio: "ignore",
    });
    const started = Date.now();
    try {
      const id = await screen.waitForWindow("Tavrel");
      assert.deepEqual(await screen.geometry(id), { x: 0, y: 0, width: 1280, height: 720 });
      const props = await screen.properties(id, "WM_CLASS", "_NET_WM_ICON");
      assert.match(props, /WM_CLASS\(STRING\) = "tavrel", "Tavrel"/);
      assert.match(props, /_NET_WM_ICON\(CARDINAL\) =\s+Icon \(32 x 32\)/);
      // The product build checks for launch bundles and updates 8 s after it
      // starts; it must be gone before it reaches for the real release host.
      let image;
      while (Date.now() - started < 6500) {
        image = await screen.grab(id);
        if (colourCount(image) > 100) break;
        await sleep(100);
      }
      mkdirSync(testOutput, { recursive: true });
      writePng(path.join(testOutput, "installed-window.png"), image);
      assert.ok(colourCount(image) > 100, `the page is drawn (${colourCount(image)} colours)`);
    } finally {
      program.kill("SIGKILL");
      await screen.close();
    }
  });

  test("finds its launch folder and restarts into a replaced program file", async () => {
    // The test build, installed beside the product in the same layout.
    const installed = path.join(root, "lib/tavrel/tavrel-test");
    copyFileSync(hostBinary, installed);
    symlinkSync("../lib/tavrel/tavrel-test", path.join(root, "bin/tavrel-test"));
    const marker = path.join(work, "restarted");
    const host = await startHost({
      binary: path.join(root, "bin/tavrel-test"),
      env: { TAVREL_E2E_MARKER: marker },
    });
    try {
      await host.waitForPage();
      const status = await host.invoke("launch_status");
      assert.equal(status.ok, true, status.error);
      assert.equal(status.value.builtin, builtinVersion);
      // An update renames the new file over the program in lib/tavrel; the
      // restart must run that file, not the link it was started through.
      const update = path.join(root, "lib/tavrel/.tavrel-test.update");
      writeFileSync(update, `#!/bin/sh\necho "$0" > "$TAVREL_E2E_MARKER"\n`, { mode: 0o755 });
      renameSync(update, installed);
      await host.invoke("plugin:process|restart").catch(() => undefined);
      await until(() => existsSync(marker), { what: "the restarted program's mark" });
      assert.equal(readFileSync(marker, "utf8").trim(), installed);
    } finally {
      await host.close();
      rmSync(path.join(root, "bin/tavrel-test"));
    }
  });

  test("make uninstall leaves no file of it behind", () => {
    make("uninstall", stage);
    assert.deepEqual(filesBelow(stage), []);
  });
});
