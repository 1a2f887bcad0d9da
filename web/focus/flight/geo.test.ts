import { describe, expect, it } from "vitest";
import {
  destinationAirports,
  destinationByCode,
  distanceKm,
  fitCamera,
  flightMinutes,
  formatFlightTime,
  formatKm,
  greatCircle,
  intentLabel,
  landPath,
  mapData,
  nearestDestinations,
  originAirport,
  pointAlong,
  projectLatLon,
  reachRadius,
} from "./geo";

// code, km as printed, flight minutes
const airportTable: [string, string, number][] = [
  ["MKZ", "81", 7],
  ["IPH", "214", 19],
  ["KUA", "202", 18],
  ["SIN", "296", 26],
  ["PEN", "325", 29],
  ["KBR", "386", 34],
  ["LGK", "455", 40],
  ["KTE", "331", 29],
  ["HKT", "705", 62],
  ["PDG", "424", 37],
  ["KCH", "970", 86],
  ["CGK", "1,129", 100],
  ["SGN", "1,050", 93],
  ["BKK", "1,222", 108],
  ["PNH", "1,038", 92],
  ["BKI", "1,629", 144],
  ["RGN", "1,688", 149],
  ["DPS", "1,964", 174],
  ["HAN", "2,102", 186],
  ["CMB", "2,467", 218],
  ["MNL", "2,490", 220],
  ["HKG", "2,543", 225],
  ["CAN", "2,613", 231],
  ["MAA", "2,629", 233],
  ["TPE", "3,246", 287],
  ["MLE", "3,132", 277],
  ["PER", "4,140", 366],
  ["CTU", "3,104", 275],
  ["PVG", "3,797", 336],
  ["DEL", "3,876", 343],
  ["DRW", "3,636", 322],
  ["PEK", "4,414", 391],
  ["ICN", "4,611", 408],
  ["KIX", "4,943", 437],
  ["NRT", "5,410", 479],
  ["SYD", "6,584", 583],
];

describe("airports", () => {
  it("lists the 36 destinations in table order", () => {
    expect(destinationAirports.map((a) => a.code)).toEqual(airportTable.map((row) => row[0]));
  });

  it.each(airportTable)("%s is %s km and %i flight minutes from KUL", (code, km, minutes) => {
    const airport = destinationByCode(code);
    expect(formatKm(distanceKm(originAirport, airport))).toBe(km);
    expect(flightMinutes(airport)).toBe(minutes);
  });

  it.each([
    [10, ["MKZ", "KUA", "IPH"]],
    [25, ["SIN", "PEN", "KTE"]],
    [30, ["PEN", "KTE", "SIN"]],
    [240, ["MAA", "CAN", "HKG"]],
  ])("offers the nearest flight times for %i minutes", (minutes, codes) => {
    expect(nearestDestinations(minutes).map((a) => a.code)).toEqual(codes);
  });

  it("falls back to the first 25-minute destination for an unknown code", () => {
    expect(destinationByCode("XXX").code).toBe("SIN");
  });

  it("never offers the destinations beyond the ruler's end", () => {
    const offered = new Set<string>();
    for (let m = 10; m <= 240; m += 5) nearestDestinations(m).forEach((a) => offered.add(a.code));
    for (const code of [
      "TPE",
      "MLE",
      "PER",
      "CTU",
      "PVG",
      "DEL",
      "DRW",
      "PEK",
      "ICN",
      "KIX",
      "NRT",
      "SYD",
    ]) {
      expect(offered.has(code)).toBe(false);
    }
  });
});

describe("map frame", () => {
  it("projects the origin into hundredths of a degree", () => {
    const p = projectLatLon(originAirport);
    expect(p.x).toBeCloseTo(4170.99, 2);
    expect(p.y).toBeCloseTo(5225.44, 2);
  });

  it("measures the reach of a session", () => {
    expect(reachRadius(10)).toBeCloseTo(101.8, 1);
    expect(reachRadius(240)).toBeCloseTo(2443.2, 1);
  });

  it("holds the region's coast in open rings of whole steps", () => {
    const points = mapData.rings.reduce((n, r) => n + r.length / 2, 0);
    expect(mapData.rings.length).toBeGreaterThan(300);
    expect(points).toBeGreaterThan(4500);
    expect(points).toBeLessThan(6500);
    let minX = Infinity;
    let maxX = -Infinity;
    let minY = Infinity;
    let maxY = -Infinity;
    for (const ring of mapData.rings) {
      expect(ring.length % 2).toBe(0);
      expect(ring.length).toBeGreaterThanOrEqual(6);
      let x = 0;
      let y = 0;
      for (let i = 0; i < ring.length; i += 2) {
        expect(Number.isInteger(ring[i]) && Number.isInteger(ring[i + 1])).toBe(true);
        x += ring[i];
        y += ring[i + 1];
        minX = Math.min(minX, x);
        maxX = Math.max(maxX, x);
        minY = Math.min(minY, y);
        maxY = Math.max(maxY, y);
      }
    }
    expect([minX, maxX, minY]).toEqual([0, 10000, 0]);
    expect(maxY).toBeLessThanOrEqual(9861);
    const mainland = mapData.rings.find((r) => r[0] === 0 && r[1] === 0)!;
    expect(mainland.slice(0, 4)).toEqual([0, 0, 10000, 0]);
  });

  it("writes the land path with one move and close per ring", () => {
    const path = landPath();
    expect(path).toBe(landPath());
    expect(path.match(/M/g)!.length).toBe(mapData.rings.length);
    expect(path.match(/z/g)!.length).toBe(mapData.rings.length);
    const r = mapData.rings[0];
    expect(path.startsWith(`M${r[0]} ${r[1]}l${r[2]} ${r[3]}`)).toBe(true);
    expect(path).toContain("M0 0l10000 0");
  });
});

describe("routes", () => {
  const sin = destinationByCode("SIN");

  it("runs a great circle of n + 1 points between the projected ends", () => {
    const route = greatCircle(originAirport, sin, 64);
    expect(route).toHaveLength(65);
    const a = projectLatLon(originAirport);
    const b = projectLatLon(sin);
    expect(route[0].x).toBeCloseTo(a.x, 6);
    expect(route[0].y).toBeCloseTo(a.y, 6);
    expect(route[64].x).toBeCloseTo(b.x, 6);
    expect(route[64].y).toBeCloseTo(b.y, 6);
  });

  it("gives just the two ends for identical points", () => {
    expect(greatCircle(sin, sin)).toEqual([projectLatLon(sin), projectLatLon(sin)]);
  });

  it("finds points and headings along a polyline", () => {
    const line = [
      { x: 0, y: 0 },
      { x: 10, y: 0 },
      { x: 10, y: 10 },
    ];
    expect(pointAlong(line, -1)).toEqual({ x: 0, y: 0, heading: 0 });
    expect(pointAlong(line, 2)).toEqual({ x: 10, y: 10, heading: 90 });
    expect(pointAlong(line, 0.25)).toEqual({ x: 5, y: 0, heading: 0 });
    expect(pointAlong(line, 0.75)).toEqual({ x: 10, y: 5, heading: 90 });
    expect(pointAlong([{ x: 3, y: 4 }], 0.5)).toEqual({ x: 3, y: 4, heading: 0 });
    expect(
      pointAlong(
        [
          { x: 3, y: 4 },
          { x: 3, y: 4 },
        ],
        0.5,
      ),
    ).toEqual({ x: 3, y: 4, heading: 0 });
  });

  it("fits a camera with a margin and a least span", () => {
    const pts = [
      { x: 0, y: 0 },
      { x: 100, y: 40 },
    ];
    expect(fitCamera(pts)).toEqual({ x: 50, y: 20, span: 220 });
    expect(fitCamera(pts, 3, 10)).toEqual({ x: 50, y: 20, span: 300 });
  });
});

describe("texts", () => {
  it.each([
    [-3, "0"],
    [1128.6, "1,129"],
    [81.2, "81"],
    [1234567, "1,234,567"],
  ])("formatKm(%d) is %s", (km, text) => expect(formatKm(km)).toBe(text));

  it.each([
    [26, "26m"],
    [60, "1h 00m"],
    [108, "1h 48m"],
  ])("formatFlightTime(%i) is %s", (m, text) => expect(formatFlightTime(m)).toBe(text));

  it("labels intents, with 专注 for an unknown one", () => {
    expect(intentLabel("move")).toBe("运动");
    expect(intentLabel("nap")).toBe("专注");
  });
});
