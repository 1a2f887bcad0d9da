#!/usr/bin/env node
// Builds web/focus/flight/coast-data.ts, the coastline of the flight map, from the
// Natural Earth land polygons (public domain) that the world-atlas package
// ships as TopoJSON.
//
// The map frame is an equirectangular grid in hundredths of a degree:
// x = (lon - 60) * 100 (0..10000 = 60°E..160°E), y = (55 - lat) * 100
// (0..9861 = 55°N..43.61°S). Each ring is written as its first point followed
// by integer steps to the next points; rings are open (the path closes them).
//
//   node scripts/gen-coast.mjs [--source land-50m.json] [--tolerance 3.5] [--min-area 40]

import { readFile, writeFile } from "node:fs/promises";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { feature } from "topojson-client";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const require = createRequire(import.meta.url);

const args = Object.fromEntries(
  process.argv
    .slice(2)
    .join(" ")
    .split("--")
    .filter(Boolean)
    .map((pair) => pair.trim().split(/\s+/)),
);
const source = args.source ?? "land-50m.json";
// Douglas–Peucker tolerance in map units (hundredths of a degree).
const tolerance = Number(args.tolerance ?? 3.5);
// Rings smaller than this (square map units, after simplification) are dropped.
const minArea = Number(args["min-area"] ?? 40);
// Longest step along either axis; longer ones are split so that the map's
// coast line has no long straight chords (frame edges excepted).
const maxStep = 140;

const frame = { x0: 0, y0: 0, x1: 10000, y1: 9861 };

const project = ([lon, lat]) => [(lon - 60) * 100, (55 - lat) * 100];

/** Sutherland–Hodgman clip of one ring against the frame rectangle. */
function clipRing(points) {
  const edges = [
    { inside: (p) => p[0] >= frame.x0, cut: (a, b) => atX(a, b, frame.x0) },
    { inside: (p) => p[0] <= frame.x1, cut: (a, b) => atX(a, b, frame.x1) },
    { inside: (p) => p[1] >= frame.y0, cut: (a, b) => atY(a, b, frame.y0) },
    { inside: (p) => p[1] <= frame.y1, cut: (a, b) => atY(a, b, frame.y1) },
  ];
  let out = points;
  for (const edge of edges) {
    const input = out;
    out = [];
    for (let i = 0; i < input.length; i++) {
      const cur = input[i];
      const prev = input[(i + input.length - 1) % input.length];
      if (edge.inside(cur)) {
        if (!edge.inside(prev)) out.push(edge.cut(prev, cur));
        out.push(cur);
      } else if (edge.inside(prev)) {
        out.push(edge.cut(prev, cur));
      }
    }
    if (out.length === 0) break;
  }
  return out;
}

function atX(a, b, x) {
  const t = (x - a[0]) / (b[0] - a[0]);
  return [x, a[1] + t * (b[1] - a[1])];
}

function atY(a, b, y) {
  const t = (y - a[1]) / (b[1] - a[1]);
  return [a[0] + t * (b[0] - a[0]), y];
}

function segmentDistance(p, a, b) {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const len2 = dx * dx + dy * dy;
  const t = len2 === 0 ? 0 : Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2));
  return Math.hypot(p[0] - (a[0] + t * dx), p[1] - (a[1] + t * dy));
}

function douglasPeucker(points, eps) {
  if (points.length < 3) return points;
  const keep = new Uint8Array(points.length);
  keep[0] = keep[points.length - 1] = 1;
  const stack = [[0, points.length - 1]];
  while (stack.length) {
    const [from, to] = stack.pop();
    let worst = -1;
    let index = -1;
    for (let i = from + 1; i < to; i++) {
      const d = segmentDistance(points[i], points[from], points[to]);
      if (d > worst) {
        worst = d;
        index = i;
      }
    }
    if (worst > eps) {
      keep[index] = 1;
      stack.push([from, index], [index, to]);
    }
  }
  return points.filter((_, i) => keep[i]);
}

/** Simplifies a closed ring: split at the point farthest from the first one. */
function simplifyRing(ring, eps) {
  let far = 0;
  let best = -1;
  for (let i = 1; i < ring.length; i++) {
    const d = Math.hypot(ring[i][0] - ring[0][0], ring[i][1] - ring[0][1]);
    if (d > best) {
      best = d;
      far = i;
    }
  }
  const a = douglasPeucker(ring.slice(0, far + 1), eps);
  const b = douglasPeucker([...ring.slice(far), ring[0]], eps);
  return [...a.slice(0, -1), ...b.slice(0, -1)];
}

function area(ring) {
  let sum = 0;
  for (let i = 0; i < ring.length; i++) {
    const [x0, y0] = ring[i];
    const [x1, y1] = ring[(i + 1) % ring.length];
    sum += x0 * y1 - x1 * y0;
  }
  return sum / 2;
}

function dedupe(ring) {
  const out = [];
  for (const p of ring) {
    const last = out[out.length - 1];
    if (!last || last[0] !== p[0] || last[1] !== p[1]) out.push(p);
  }
  while (out.length > 1 && out[0][0] === out.at(-1)[0] && out[0][1] === out.at(-1)[1]) out.pop();
  // Drop points that lie straight between their neighbours (zero-width spikes too).
  let changed = true;
  while (changed && out.length > 3) {
    changed = false;
    for (let i = 0; i < out.length && out.length > 3; i++) {
      const a = out[(i + out.length - 1) % out.length];
      const b = out[i];
      const c = out[(i + 1) % out.length];
      const cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
      if (cross === 0 && !onFrameCorner(b)) {
        out.splice(i, 1);
        changed = true;
        i--;
      }
    }
  }
  return out;
}

const onFrameCorner = (p) =>
  (p[0] === frame.x0 || p[0] === frame.x1) && (p[1] === frame.y0 || p[1] === frame.y1);

const onSameFrameEdge = (a, b) =>
  (a[0] === b[0] && (a[0] === frame.x0 || a[0] === frame.x1)) ||
  (a[1] === b[1] && (a[1] === frame.y0 || a[1] === frame.y1));

/** Splits steps longer than maxStep along either axis, except along the frame's edges. */
function splitLongSteps(ring) {
  const out = [];
  for (let i = 0; i < ring.length; i++) {
    const a = ring[i];
    const b = ring[(i + 1) % ring.length];
    out.push(a);
    if (onSameFrameEdge(a, b)) continue;
    const n = Math.ceil(Math.max(Math.abs(b[0] - a[0]), Math.abs(b[1] - a[1])) / maxStep);
    for (let k = 1; k < n; k++) {
      out.push([
        Math.round(a[0] + ((b[0] - a[0]) * k) / n),
        Math.round(a[1] + ((b[1] - a[1]) * k) / n),
      ]);
    }
  }
  return out;
}

/** The mainland ring starts at the top-left corner and runs east along the top edge first. */
function startAtCorner(ring) {
  const at = ring.findIndex((p) => p[0] === frame.x0 && p[1] === frame.y0);
  if (at < 0) return ring;
  let out = [...ring.slice(at), ...ring.slice(0, at)];
  if (!(out[1][1] === frame.y0 && out[1][0] > frame.x0)) out = [out[0], ...out.slice(1).reverse()];
  return out;
}

function encode(ring) {
  const flat = [ring[0][0], ring[0][1]];
  for (let i = 1; i < ring.length; i++) {
    flat.push(ring[i][0] - ring[i - 1][0], ring[i][1] - ring[i - 1][1]);
  }
  return flat;
}

async function main() {
  const file = require.resolve(`world-atlas/${source}`);
  const topo = JSON.parse(await readFile(file, "utf8"));
  const land = feature(topo, topo.objects.land);
  const polygons = [];
  for (const f of land.features ?? [land]) {
    const g = f.geometry;
    if (g.type === "Polygon") polygons.push(g.coordinates);
    else if (g.type === "MultiPolygon") polygons.push(...g.coordinates);
  }

  const rings = [];
  let holes = 0;
  for (const polygon of polygons) {
    // Inland water (holes) inside the frame would need their own winding;
    // the region's land polygons have none, so only outer rings are kept.
    for (const hole of polygon.slice(1)) {
      if (clipRing(hole.map(project)).length) holes++;
    }
    let ring = polygon[0].map(project);
    if (ring.length > 1 && ring[0][0] === ring.at(-1)[0] && ring[0][1] === ring.at(-1)[1]) {
      ring = ring.slice(0, -1);
    }
    ring = clipRing(ring);
    if (ring.length < 3) continue;
    ring = simplifyRing(ring, tolerance).map(([x, y]) => [Math.round(x), Math.round(y)]);
    ring = dedupe(ring);
    if (ring.length < 3 || Math.abs(area(ring)) < minArea) continue;
    ring = splitLongSteps(ring);
    rings.push(startAtCorner(ring));
  }

  // Largest first would hide the islets' order of the source; keep source order.
  const encoded = rings.map(encode);
  const counts = rings.map((r) => r.length).sort((a, b) => a - b);
  const total = counts.reduce((a, b) => a + b, 0);
  const body = encoded.map((r) => `  [${r.join(",")}],`).join("\n");
  const text = `// Generated by scripts/gen-coast.mjs from Natural Earth land polygons (${source},
// public domain, via the world-atlas package). Do not edit by hand.
// ${rings.length} rings, ${total} points: first point absolute, then steps, in
// hundredths of a degree east of 60°E and south of 55°N.
export const coastRings: readonly (readonly number[])[] = [
${body}
];
`;
  await writeFile(path.join(root, "web/focus/flight/coast-data.ts"), text);
  console.log(
    `${rings.length} rings, ${total} points (min ${counts[0]}, median ${
      counts[counts.length >> 1]
    }, max ${counts.at(-1)}), ${holes} holes skipped, ${text.length} bytes`,
  );
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
