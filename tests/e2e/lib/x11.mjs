// A private virtual screen of a chosen size, and what the X server knows of a
// program's window: its geometry and properties (xwininfo, xprop) and its
// pixels (xwd). For tests of programs that no WebDriver drives.
//
//   const screen = await startDisplay(1280, 720);
//   const id = await screen.waitForWindow("Tavrel");
//   const { width, height } = screen.geometry(id);
//   await screen.close();
import { execFile, spawn } from "node:child_process";
import { writeFileSync } from "node:fs";
import { promisify } from "node:util";
import { deflateSync, crc32 } from "node:zlib";
import { sleep } from "./wait.mjs";

const run = promisify(execFile);

/** Starts Xvfb on a free display number; resolves { display, ... }. */
export function startDisplay(width, height) {
  return new Promise((resolve, reject) => {
    // -displayfd: the server picks a free number and writes it to fd 3.
    const server = spawn(
      "Xvfb",
      ["-displayfd", "3", "-screen", "0", `${width}x${height}x24`, "-nolisten", "tcp"],
      { stdio: ["ignore", "ignore", "pipe", "pipe"] },
    );
    let log = "";
    let number = "";
    server.stderr.on("data", (chunk) => (log += chunk));
    server.once("error", reject);
    server.once("exit", (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
    server.stdio[3].on("data", (chunk) => {
      number += chunk;
      if (!number.includes("\n")) return;
      const display = `:${number.trim()}`;
      const x = (tool, ...args) => run(tool, ["-display", display, ...args]);
      resolve({
        display,
        /** The id of the top-level window with this name, once it is mapped. */
        async waitForWindow(name, timeoutMs = 15_000) {
          const deadline = Date.now() + timeoutMs;
          for (;;) {
            try {
              const { stdout } = await x("xwininfo", "-name", name);
              if (/Map State: IsViewable/.test(stdout))
                return stdout.match(/Window id: (0x[0-9a-f]+)/)[1];
            } catch {
              // not there yet
            }
            if (Date.now() > deadline) throw new Error(`no window "${name}" on ${display}`);
            await sleep(50);
          }
        },
        /** { x, y, width, height } of a window, in screen pixels. */
        async geometry(id) {
          const { stdout } = await x("xwininfo", "-id", id);
          const field = (label) => Number(stdout.match(new RegExp(`${label}:\\s+(-?\\d+)`))[1]);
          return {
            x: field("Absolute upper-left X"),
            y: field("Absolute upper-left Y"),
            width: field("Width"),
            height: field("Height"),
          };
        },
        /** xprop's text for some properties of a window. */
        async properties(id, ...names) {
          return (await x("xprop", "-id", id, ...names)).stdout;
        },
        /** The window's pixels: { width, height, rgb } with 3 bytes a pixel. */
        async grab(id) {
          const { stdout } = await run("xwd", ["-display", display, "-id", id, "-silent"], {
            encoding: "buffer",
            maxBuffer: 64 << 20,
          });
          return decodeXwd(stdout);
        },
        async close() {
          server.removeAllListeners("exit");
          server.kill("SIGTERM");
          await new Promise((done) =>
            server.exitCode !== null ? done() : server.once("exit", done),
          );
        },
      });
    });
  });
}

// An XWD dump of a 24- or 32-bit TrueColor window (what Xvfb at depth 24 gives).
function decodeXwd(buffer) {
  const header = (i) => buffer.readUInt32BE(i * 4);
  const headerSize = header(0);
  const [width, height] = [header(4), header(5)];
  const byteOrder = header(7); // 0: least significant byte first
  const bitsPerPixel = header(11);
  const bytesPerLine = header(12);
  const [redMask, greenMask, blueMask] = [header(14), header(15), header(16)];
  const colours = header(19);
  if (bitsPerPixel !== 32) throw new Error(`xwd: ${bitsPerPixel} bits a pixel not handled`);
  const start = headerSize + colours * 12;
  const shift = (mask) => Math.log2(mask & -mask);
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = start + y * bytesPerLine + x * 4;
      const value = byteOrder === 0 ? buffer.readUInt32LE(at) : buffer.readUInt32BE(at);
      const out = (y * width + x) * 3;
      rgb[out] = (value & redMask) >>> shift(redMask);
      rgb[out + 1] = (value & greenMask) >>> shift(greenMask);
      rgb[out + 2] = (value & blueMask) >>> shift(blueMask);
    }
  }
  return { width, height, rgb };
}

/** How many different colours an image holds. */
export function colourCount({ rgb }) {
  const seen = new Set();
  for (let i = 0; i < rgb.length; i += 3) seen.add((rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2]);
  return seen.size;
}

/** Writes an image from grab() as a PNG file, to look at after a test. */
export function writePng(file, { width, height, rgb }) {
  const chunk = (type, data) => {
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(body));
    return Buffer.concat([length, body, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB, no interlace
  const rows = Buffer.alloc(height * (width * 3 + 1));
  for (let y = 0; y < height; y++)
    rgb.copy(rows, y * (width * 3 + 1) + 1, y * width * 3, (y + 1) * width * 3);
  writeFileSync(
    file,
    Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk("IHDR", ihdr),
      chunk("IDAT", deflateSync(rows)),
      chunk("IEND", Buffer.alloc(0)),
    ]),
  );
}
