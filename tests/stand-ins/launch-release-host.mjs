// Stand-in for the release host of launch bundles, on 127.0.0.1 only: the
// signed manifest, its signature and the archive under the same paths as a
// GitHub release. Every request is logged.
//
//   const key = makeReleaseKey();
//   const host = await startLaunchReleaseHost();
//   host.publish(launchRelease({ key, version: "1.3.0", archiveUrl: host.archiveUrl, files }));
//   // program settings: host.releaseBase, host.downloadPrefix, key.publicKeyBase64
import { createServer } from "node:http";
import { createHash, generateKeyPairSync, sign } from "node:crypto";

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** A zip archive of stored (uncompressed) files: {"path": text or bytes}. */
export function storedZip(files) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const nameBytes = Buffer.from(name, "utf8");
    const data = Buffer.isBuffer(content) ? content : Buffer.from(content, "utf8");
    const crc = crc32(data);
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(0x0800, 6); // names in UTF-8
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(data.length, 22);
    local.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4);
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt32LE(crc, 16);
    central.writeUInt32LE(data.length, 20);
    central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28);
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(files).length, 8);
  end.writeUInt16LE(Object.keys(files).length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

/** An Ed25519 key pair made for this test run. */
export function makeReleaseKey() {
  const { publicKey, privateKey } = generateKeyPairSync("ed25519");
  const raw = Buffer.from(publicKey.export({ format: "jwk" }).x, "base64url");
  return { privateKey, publicKeyBase64: raw.toString("base64") };
}

/** A signed release: manifest text, signature file and archive bytes. */
export function launchRelease({ key, version, archiveUrl, files, minApp = "0.4.0", protocol = 1 }) {
  const archive = storedZip({
    "index.html": `<!doctype html><title>launch ${version}</title>`,
    "bundle.json": JSON.stringify({ protocol: 1, version }),
    ...files,
  });
  const manifest = JSON.stringify({
    version,
    protocol,
    minApp,
    zip: {
      url: archiveUrl,
      size: archive.length,
      sha256: createHash("sha256").update(archive).digest("hex"),
    },
  });
  const signature = sign(null, Buffer.from(manifest), key.privateKey).toString("base64") + "\n";
  return { manifest, signature, archive };
}

export async function startLaunchReleaseHost() {
  const log = [];
  let release = null;
  const server = createServer((request, response) => {
    const path = new URL(request.url, "http://127.0.0.1").pathname;
    log.push({ method: request.method, path });
    const body =
      release &&
      {
        "/o/r/releases/download/launch-stable/manifest.json": release.manifest,
        "/o/r/releases/download/launch-stable/manifest.sig": release.signature,
        "/o/r/releases/download/v2/bundle.zip": release.archive,
      }[path];
    if (body === undefined || body === null) {
      response.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    response.writeHead(200, { "content-type": "application/octet-stream" }).end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve()));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  const url = (path) => `http://127.0.0.1:${port}${path}`;
  return {
    log,
    url,
    releaseBase: url("/o/r/releases/download/launch-stable/"),
    downloadPrefix: url("/o/r/releases/download/"),
    archiveUrl: url("/o/r/releases/download/v2/bundle.zip"),
    publish(value) {
      release = value;
    },
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}
