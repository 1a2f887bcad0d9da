#!/usr/bin/env node
// Makes a launch release with a minisign key pair (docs/releasing.md):
//
//   scripts/launch-release.mjs public-key tavrel-launch.pub
//     prints the TAVREL_LAUNCH_PUBLIC_KEY setting: the raw Ed25519 key in base64
//   scripts/launch-release.mjs make BUNDLE_DIR ARCHIVE_URL tavrel-launch.key OUT_DIR [MIN_APP]
//     writes OUT_DIR/manifest.json, OUT_DIR/manifest.sig and the archive, named
//     as the last segment of ARCHIVE_URL
//
// The program verifies the manifest with plain Ed25519 over its exact bytes:
// minisign's legacy mode (-l) makes exactly that signature, and this script
// takes it out of the .minisig file.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { crc32, deflateRawSync } from "node:zlib";

// The second line of a minisign file: "Ed" or "ED", the key id, then the key
// or the signature.
function minisignPayload(file) {
  const line = readFileSync(file, "utf8").split("\n")[1] ?? "";
  return Buffer.from(line.trim(), "base64");
}

export function launchPublicKey(publicKeyFile) {
  const raw = minisignPayload(publicKeyFile);
  if (raw.length !== 42 || raw.subarray(0, 2).toString() !== "Ed")
    throw new Error(`${publicKeyFile} is not a minisign public key`);
  return raw.subarray(10).toString("base64");
}

function filesOf(dir, prefix = "") {
  return readdirSync(dir, { withFileTypes: true })
    .sort((a, b) => (a.name < b.name ? -1 : 1))
    .flatMap((entry) => {
      const name = prefix + entry.name;
      if (entry.isDirectory()) return filesOf(path.join(dir, entry.name), `${name}/`);
      if (!entry.isFile()) throw new Error(`${name}: only plain files go into a launch bundle`);
      return [[name, readFileSync(path.join(dir, entry.name))]];
    });
}

/** A zip archive of deflated files, names in UTF-8. */
export function zipFiles(files) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, data] of files) {
    const nameBytes = Buffer.from(name, "utf8");
    const packed = deflateRawSync(data);
    const header = (central) => {
      const h = Buffer.alloc(central ? 46 : 30);
      let at = 0;
      const u16 = (v) => (at = h.writeUInt16LE(v, at));
      const u32 = (v) => (at = h.writeUInt32LE(v >>> 0, at));
      u32(central ? 0x02014b50 : 0x04034b50);
      if (central) u16(20);
      u16(20);
      u16(0x0800); // UTF-8 names
      u16(8); // deflate
      u16(0);
      u16(0x21);
      u32(crc32(data));
      u32(packed.length);
      u32(data.length);
      u16(nameBytes.length);
      u16(0);
      if (central) {
        u16(0);
        u16(0);
        u16(0);
        u32(0);
        u32(offset);
      }
      return h;
    };
    locals.push(header(false), nameBytes, packed);
    centrals.push(header(true), nameBytes);
    offset += 30 + nameBytes.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(files.length, 8);
  end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

export function makeLaunchRelease({ bundleDir, archiveUrl, secretKey, outDir, minApp = "0.4.6" }) {
  const { version, protocol } = JSON.parse(
    readFileSync(path.join(bundleDir, "bundle.json"), "utf8"),
  );
  if (typeof version !== "string") throw new Error("bundle.json has no version text");
  const archive = zipFiles(filesOf(bundleDir));
  const manifest = JSON.stringify({
    version,
    protocol: protocol ?? 1,
    minApp,
    zip: {
      url: archiveUrl,
      size: archive.length,
      sha256: createHash("sha256").update(archive).digest("hex"),
    },
  });
  mkdirSync(outDir, { recursive: true });
  writeFileSync(
    path.join(outDir, decodeURIComponent(new URL(archiveUrl).pathname.split("/").pop())),
    archive,
  );
  writeFileSync(path.join(outDir, "manifest.json"), manifest);
  const scratch = mkdtempSync(path.join(tmpdir(), "tavrel-launch-sign-"));
  try {
    const signed = path.join(scratch, "manifest.minisig");
    execFileSync(
      "minisign",
      ["-S", "-l", "-s", secretKey, "-m", path.join(outDir, "manifest.json"), "-x", signed],
      { stdio: ["inherit", "ignore", "inherit"] },
    );
    const payload = minisignPayload(signed);
    if (payload.length !== 74 || payload.subarray(0, 2).toString() !== "Ed")
      throw new Error("minisign did not make a legacy Ed25519 signature");
    writeFileSync(
      path.join(outDir, "manifest.sig"),
      `${payload.subarray(10).toString("base64")}\n`,
    );
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  return { version, manifest, archive };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [command, ...args] = process.argv.slice(2);
  if (command === "public-key" && args.length === 1) {
    console.log(launchPublicKey(args[0]));
  } else if (command === "make" && (args.length === 4 || args.length === 5)) {
    const [bundleDir, archiveUrl, secretKey, outDir, minApp] = args;
    const { version } = makeLaunchRelease({ bundleDir, archiveUrl, secretKey, outDir, minApp });
    console.log(`launch release ${version} in ${outDir}`);
  } else {
    console.error(
      "usage: launch-release.mjs public-key KEY.pub\n" +
        "       launch-release.mjs make BUNDLE_DIR ARCHIVE_URL KEY.key OUT_DIR [MIN_APP]",
    );
    process.exit(2);
  }
}
