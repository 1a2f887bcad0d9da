// What the program's store cannot read or cannot store exactly, in the real program: a
// document file it may not read or a folder in its place is left as it is and named, an
// unreadable document is set aside byte for byte, the bridge refuses what it would change, and
// one key that cannot be written does not stop the planner's changes.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chmodSync,
  mkdirSync,
  readFileSync,
  readdirSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import path from "node:path";
import { test } from "node:test";
import { freshDataDir, hostBinary, runProgram, startHost } from "../lib/host-harness.mjs";
import { HostPlanner } from "../lib/page-models.mjs";
import { emptyPlannerDocument } from "../lib/planner.mjs";
import { sleep, until } from "../lib/wait.mjs";

const dataKey = "tavrel.data.v1";
const asideKey = "tavrel.data.v1.unreadable";
const storeDir = (dataDir) => path.join(dataDir, "store");
const keyFile = (dataDir, key) => path.join(storeDir(dataDir), key);
const bytesOf = (dataDir, key) => {
  try {
    return readFileSync(keyFile(dataDir, key));
  } catch {
    return null;
  }
};

/** A data folder whose store holds the given files (and has no local storage to move). */
function seeded(files) {
  const dataDir = freshDataDir();
  mkdirSync(storeDir(dataDir), { recursive: true });
  writeFileSync(keyFile(dataDir, ".moved"), "");
  for (const [key, bytes] of Object.entries(files)) writeFileSync(keyFile(dataDir, key), bytes);
  return dataDir;
}

/**
 * The program without the capabilities that let root read any file, so that a file of mode
 * 000 is as unreadable to it as to a student's own account (the tests may run as root).
 */
function withoutReadingRights(dataDir) {
  if (process.getuid?.() !== 0) return hostBinary;
  const wrapper = path.join(dataDir, "tavrel-without-dac");
  const caps = "-dac_override,-dac_read_search";
  writeFileSync(
    wrapper,
    `#!/bin/sh\nexec setpriv --bounding-set=${caps} --inh-caps=${caps} -- '${hostBinary}' "$@"\n`,
  );
  chmodSync(wrapper, 0o755);
  return wrapper;
}

/** Types an idea with real key events. */
async function addIdea(host, text) {
  const found = await host.send("POST", "/element", {
    using: "css selector",
    value: ".capture textarea",
  });
  await host.send("POST", `/element/${Object.values(found)[0]}/value`, { text: `${text}\uE007` });
}

const original = Buffer.from(
  JSON.stringify(emptyPlannerDocument({ ideas: [{ id: "i1", text: "原来的想法", createdAt: 1 }] })),
);

/** @type {{ name: string, prepare: (dataDir: string) => void, cause: string }[]} */
const unreadableCases = [
  {
    name: "a document file of mode 000",
    prepare: (dataDir) => chmodSync(keyFile(dataDir, dataKey), 0o000),
    cause: "没有权限读取",
  },
  {
    name: "a folder in the document's place",
    prepare: (dataDir) => {
      rmSync(keyFile(dataDir, dataKey));
      mkdirSync(path.join(keyFile(dataDir, dataKey), "inside"), { recursive: true });
    },
    cause: "它的位置上是一个文件夹",
  },
  {
    name: "a store folder that cannot be listed",
    prepare: (dataDir) => chmodSync(storeDir(dataDir), 0o300),
    cause: "没有权限读取",
  },
];
for (const { name, prepare, cause } of unreadableCases) {
  test(`${name} is left as it is and the notice names why`, async () => {
    const dataDir = seeded({ [dataKey]: original });
    prepare(dataDir);
    const before = statSync(keyFile(dataDir, dataKey));
    const host = await startHost({ dataDir, binary: withoutReadingRights(dataDir) });
    try {
      const notice = await host.waitFor(
        () => document.querySelector(".storage-notice.is-unreadable")?.textContent,
        { what: "the notice of the unreadable document" },
      );
      assert.match(notice, new RegExp(`^没能读出保存的数据（${cause}）。`));
      assert.match(notice, /「tavrel\.data\.v1」没有改动/);
      // The page works on the sample set, in memory only.
      await new HostPlanner(host).goToIdeas();
      await addIdea(host, "只在窗口里的想法");
      await host.waitFor(() => document.body.textContent.includes("只在窗口里的想法"), {
        what: "the new idea",
      });
      await sleep(500); // time for a write that must not happen
      await host.screenshot(`store-unreadable-${name.replaceAll(/[^a-z0-9]+/g, "-")}`);
    } finally {
      await host.close();
      chmodSync(storeDir(dataDir), 0o700);
    }
    const after = statSync(keyFile(dataDir, dataKey));
    assert.equal(after.isDirectory(), before.isDirectory());
    assert.equal(after.mtimeMs, before.mtimeMs);
    if (!before.isDirectory()) {
      chmodSync(keyFile(dataDir, dataKey), 0o600);
      assert.deepEqual(bytesOf(dataDir, dataKey), original);
    }
    assert.equal(bytesOf(dataDir, asideKey), null);
    assert.deepEqual(readdirSync(storeDir(dataDir)).sort(), [".moved", dataKey]);
  });
}

const withZeros = Buffer.concat([
  original.subarray(0, 40),
  Buffer.alloc(800),
  original.subarray(40),
]);
const garbage = Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 151 + 7) % 256));

/** @type {{ name: string, bytes: Buffer }[]} */
const setAsideCases = [
  { name: "with NUL bytes", bytes: withZeros },
  { name: "of binary garbage", bytes: garbage },
];
for (const { name, bytes } of setAsideCases) {
  test(`a document ${name} is set aside byte for byte`, async () => {
    const dataDir = seeded({ [dataKey]: bytes });
    const host = await startHost({ dataDir });
    try {
      const notice = await host.waitFor(
        () => document.querySelector(".storage-notice")?.textContent,
        {
          what: "the notice of the set-aside document",
        },
      );
      assert.match(notice, /原样留在「tavrel\.data\.v1\.unreadable」里/);
      await until(() => bytesOf(dataDir, asideKey) !== null, { what: "the set-aside copy" });
      assert.ok(bytesOf(dataDir, asideKey).equals(bytes), "the copy holds the file's bytes");
      // Only then the sample set takes the main key.
      await until(() => !bytesOf(dataDir, dataKey).equals(bytes), { what: "the sample set" });
      assert.equal(JSON.parse(bytesOf(dataDir, dataKey).toString()).version, 1);
    } finally {
      await host.close();
    }
    assert.ok(bytesOf(dataDir, asideKey).equals(bytes));
  });
}

test("the bridge stores texts exactly or refuses them, and never shortens a name", async () => {
  const dataDir = seeded({ [dataKey]: original });
  const host = await startHost({ dataDir });
  try {
    await host.waitForPage();
    const answers = await host.execute(async () => {
      const bridge = window.__TAVREL_HOST__;
      const answer = (promise) =>
        promise.then(
          () => "stored",
          (error) => String(error.message),
        );
      return {
        nulName: await answer(bridge.storeWrite("tavrel.data.v1\u0000x", "probe")),
        nulText: await answer(bridge.storeWrite("probe.nul", "abc\u0000def")),
        halfPair: await answer(
          bridge.storeWrite("probe.surrogate", `a${String.fromCharCode(0xd800)}b`),
        ),
        pair: await answer(bridge.storeWrite("probe.pair", "a\u{1F600}b")),
        infinite: await answer(bridge.storePieces("probe.pieces", 2, [[Infinity, "x"]])),
        fraction: await answer(bridge.storePieces("probe.pieces", 2, [[0.5, "x"]])),
        countless: await answer(bridge.storePieces("probe.pieces", Infinity, [])),
      };
    });
    assert.match(answers.nulName, /^refused: /);
    assert.equal(answers.nulText, "stored");
    assert.match(answers.halfPair, /^refused: .*surrogate/);
    assert.equal(answers.pair, "stored");
    for (const refused of ["infinite", "fraction", "countless"])
      assert.match(answers[refused], /^refused: /, refused);
  } finally {
    await host.close();
  }
  assert.deepEqual(bytesOf(dataDir, dataKey), original);
  assert.deepEqual(bytesOf(dataDir, "probe.nul"), Buffer.from("abc\u0000def"));
  assert.equal(bytesOf(dataDir, "probe.surrogate"), null);
  assert.deepEqual(bytesOf(dataDir, "probe.pair"), Buffer.from("a\u{1F600}b"));
  assert.equal(bytesOf(dataDir, "probe.pieces"), null);
});

test("a companion key that cannot be written does not stop the planner's changes", async () => {
  const dataDir = seeded({ [dataKey]: original });
  const host = await startHost({ dataDir });
  const blocked = keyFile(dataDir, "tavrel.assistant");
  try {
    await new HostPlanner(host).goToIdeas();
    mkdirSync(path.join(blocked, "inside"), { recursive: true }); // the key's own cause
    const failed = await host.execute(() =>
      window.__TAVREL_HOST__.storeWrite("tavrel.assistant", "{}").then(
        () => "stored",
        (error) => String(error.message),
      ),
    );
    assert.match(failed, /^io: /);
    for (const text of ["助手存不下也要记住", "第二个想法"]) {
      await addIdea(host, text);
      await until(
        () => JSON.parse(bytesOf(dataDir, dataKey).toString()).ideas.some((i) => i.text === text),
        { timeoutMs: 5000, what: `"${text}" on disk` },
      );
    }
  } finally {
    rmSync(blocked, { recursive: true, force: true }); // else closing would ask
    await host.close();
  }
});

test("a start that cannot use its data folder says why in a window, then exits 101", async () => {
  const parent = freshDataDir();
  writeFileSync(path.join(parent, "a-file"), "");
  const dataDir = path.join(parent, "a-file", "data"); // cannot be made
  const env = { ...process.env, NO_AT_BRIDGE: "1" };
  const run = runProgram(hostBinary, { args: [`--data-dir=${dataDir}`], env });
  const shown = () => {
    try {
      const ids = execFileSync("xdotool", ["search", "--onlyvisible", "--name", "^Tavrel$"], {
        encoding: "utf8",
      });
      return ids.trim().split("\n")[0] || null;
    } catch {
      return null;
    }
  };
  const id = await until(shown, { timeoutMs: 10_000, what: "the message window" });
  execFileSync("xdotool", ["windowfocus", "--sync", id, "key", "Return"]);
  const result = await run;
  assert.equal(result.code, 101);
  assert.match(result.stderr, /cannot create the data folder/);
});
