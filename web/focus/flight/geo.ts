// Geography of the flight mode: the map frame, the airports, distances and
// flight times, great-circle routes and the camera fit. All pure, except for
// the cached land path.

import { coastRings } from "./coast-data";

export type Airport = { code: string; city: string; lat: number; lon: number };
export type MapPoint = { x: number; y: number };
export type LatLon = { lat: number; lon: number };
/** x, y: map point at the view centre; span: map units across the shorter side. */
export type Camera = { x: number; y: number; span: number; rot?: number };

/** Equirectangular grid in hundredths of a degree east of 60°E and south of 55°N. */
export const mapData = { lon0: 60, lat0: 55, scale: 100, rings: coastRings } as const;

export const originAirport: Airport = { code: "KUL", city: "吉隆坡", lat: 2.7456, lon: 101.7099 };

// List order breaks ties between equal flight times.
export const destinationAirports: readonly Airport[] = [
  { code: "MKZ", city: "马六甲", lat: 2.2634, lon: 102.251 },
  { code: "IPH", city: "怡保", lat: 4.5678, lon: 101.092 },
  { code: "KUA", city: "关丹", lat: 3.7754, lon: 103.209 },
  { code: "SIN", city: "新加坡", lat: 1.3644, lon: 103.9915 },
  { code: "PEN", city: "槟城", lat: 5.2971, lon: 100.277 },
  { code: "KBR", city: "哥打巴鲁", lat: 6.1669, lon: 102.293 },
  { code: "LGK", city: "兰卡威", lat: 6.3297, lon: 99.7287 },
  { code: "KTE", city: "瓜拉丁加奴", lat: 5.3826, lon: 103.103 },
  { code: "HKT", city: "普吉", lat: 8.1132, lon: 98.3169 },
  { code: "PDG", city: "巴东", lat: -0.7869, lon: 100.2807 },
  { code: "KCH", city: "古晋", lat: 1.4847, lon: 110.347 },
  { code: "CGK", city: "雅加达", lat: -6.1256, lon: 106.6559 },
  { code: "SGN", city: "胡志明市", lat: 10.8188, lon: 106.6519 },
  { code: "BKK", city: "曼谷", lat: 13.69, lon: 100.7501 },
  { code: "PNH", city: "金边", lat: 11.5466, lon: 104.8441 },
  { code: "BKI", city: "亚庇", lat: 5.9372, lon: 116.051 },
  { code: "RGN", city: "仰光", lat: 16.9073, lon: 96.1332 },
  { code: "DPS", city: "巴厘岛", lat: -8.7482, lon: 115.167 },
  { code: "HAN", city: "河内", lat: 21.2212, lon: 105.8072 },
  { code: "CMB", city: "科伦坡", lat: 7.1808, lon: 79.8841 },
  { code: "MNL", city: "马尼拉", lat: 14.5086, lon: 121.0198 },
  { code: "HKG", city: "香港", lat: 22.308, lon: 113.9185 },
  { code: "CAN", city: "广州", lat: 23.3924, lon: 113.2988 },
  { code: "MAA", city: "金奈", lat: 12.9941, lon: 80.1709 },
  { code: "TPE", city: "台北", lat: 25.0797, lon: 121.2342 },
  { code: "MLE", city: "马累", lat: 4.1918, lon: 73.529 },
  { code: "PER", city: "珀斯", lat: -31.9385, lon: 115.9672 },
  { code: "CTU", city: "成都", lat: 30.5785, lon: 103.9471 },
  { code: "PVG", city: "上海", lat: 31.1443, lon: 121.8083 },
  { code: "DEL", city: "德里", lat: 28.5562, lon: 77.1 },
  { code: "DRW", city: "达尔文", lat: -12.4147, lon: 130.8766 },
  { code: "PEK", city: "北京", lat: 40.0799, lon: 116.6031 },
  { code: "ICN", city: "首尔", lat: 37.4602, lon: 126.4407 },
  { code: "KIX", city: "大阪", lat: 34.4347, lon: 135.244 },
  { code: "NRT", city: "东京", lat: 35.772, lon: 140.3929 },
  { code: "SYD", city: "悉尼", lat: -33.9399, lon: 151.1753 },
];

export const kmPerFocusMinute = 11.3;
const earthRadiusKm = 6371;
const kmPerDegree = 111;

export const seatRowCount = 8;
export const seatLetters = ["A", "C", "D", "F"] as const;

export const flightIntents = [
  { id: "study", label: "学习" },
  { id: "homework", label: "作业" },
  { id: "review", label: "复习" },
  { id: "read", label: "阅读" },
  { id: "create", label: "创作" },
  { id: "move", label: "运动" },
] as const;

const rad = (deg: number) => (deg * Math.PI) / 180;
const deg = (r: number) => (r * 180) / Math.PI;

export function projectLatLon({ lat, lon }: LatLon): MapPoint {
  return {
    x: (lon - mapData.lon0) * mapData.scale,
    y: (mapData.lat0 - lat) * mapData.scale,
  };
}

/** Haversine distance on a sphere of 6371 km. */
export function distanceKm(a: LatLon, b: LatLon): number {
  const p1 = rad(a.lat);
  const p2 = rad(b.lat);
  const s1 = Math.sin((p2 - p1) / 2);
  const s2 = Math.sin(rad(b.lon - a.lon) / 2);
  const h = s1 * s1 + Math.cos(p1) * Math.cos(p2) * s2 * s2;
  return 2 * earthRadiusKm * Math.asin(Math.min(1, Math.sqrt(h)));
}

export function flightMinutes(airport: LatLon): number {
  return Math.max(5, Math.round(distanceKm(originAirport, airport) / kmPerFocusMinute));
}

/** The three destinations whose flight times are nearest to `minutes`; ties keep list order. */
export function nearestDestinations(minutes: number): Airport[] {
  return destinationAirports
    .map((airport, index) => ({ airport, index, diff: Math.abs(flightMinutes(airport) - minutes) }))
    .sort((a, b) => a.diff - b.diff || a.index - b.index)
    .slice(0, 3)
    .map((entry) => entry.airport);
}

export function destinationByCode(code: string): Airport {
  return destinationAirports.find((a) => a.code === code) ?? nearestDestinations(25)[0];
}

/** Map radius of the distance flown in `minutes`. */
export function reachRadius(minutes: number): number {
  return ((minutes * kmPerFocusMinute) / kmPerDegree) * mapData.scale;
}

let landPathCache: string | null = null;

/** SVG path of every coast ring; built once, it is drawn several times per map. */
export function landPath(): string {
  if (landPathCache !== null) return landPathCache;
  const parts: string[] = [];
  for (const ring of mapData.rings) {
    let text = `M${ring[0]} ${ring[1]}`;
    for (let i = 2; i < ring.length; i += 2) text += `l${ring[i]} ${ring[i + 1]}`;
    parts.push(text + "z");
  }
  landPathCache = parts.join("");
  return landPathCache;
}

export function greatCircle(a: LatLon, b: LatLon, n = 64): MapPoint[] {
  const p1 = rad(a.lat);
  const l1 = rad(a.lon);
  const p2 = rad(b.lat);
  const l2 = rad(b.lon);
  const s1 = Math.sin((p2 - p1) / 2);
  const s2 = Math.sin((l2 - l1) / 2);
  const d = 2 * Math.asin(Math.sqrt(s1 * s1 + Math.cos(p1) * Math.cos(p2) * s2 * s2));
  if (d < 0.000001) return [projectLatLon(a), projectLatLon(b)];
  const points: MapPoint[] = [];
  for (let i = 0; i <= n; i++) {
    const f = i / n;
    const A = Math.sin((1 - f) * d) / Math.sin(d);
    const B = Math.sin(f * d) / Math.sin(d);
    const X = A * Math.cos(p1) * Math.cos(l1) + B * Math.cos(p2) * Math.cos(l2);
    const Y = A * Math.cos(p1) * Math.sin(l1) + B * Math.cos(p2) * Math.sin(l2);
    const Z = A * Math.sin(p1) + B * Math.sin(p2);
    points.push(
      projectLatLon({
        lat: deg(Math.atan2(Z, Math.sqrt(X * X + Y * Y))),
        lon: deg(Math.atan2(Y, X)),
      }),
    );
  }
  return points;
}

/** The point at fraction t of the polyline's length, with the heading of its segment in degrees. */
export function pointAlong(points: readonly MapPoint[], t: number): MapPoint & { heading: number } {
  if (points.length < 2) return { ...(points[0] ?? { x: 0, y: 0 }), heading: 0 };
  const f = Math.min(1, Math.max(0, t));
  const lengths: number[] = [];
  let sum = 0;
  for (let i = 1; i < points.length; i++) {
    const l = Math.hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    lengths.push(l);
    sum += l;
  }
  let left = f * (sum === 0 ? 1 : sum);
  let seg = 0;
  while (seg < lengths.length - 1 && left > lengths[seg]) {
    left -= lengths[seg];
    seg++;
  }
  const a = points[seg];
  const b = points[seg + 1];
  const u = lengths[seg] === 0 ? 0 : left / lengths[seg];
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  return { x: a.x + dx * u, y: a.y + dy * u, heading: deg(Math.atan2(dy, dx)) };
}

export function fitCamera(points: readonly MapPoint[], margin = 1.6, leastSpan = 220): Camera {
  const xs = points.map((p) => p.x);
  const ys = points.map((p) => p.y);
  const minX = Math.min(...xs);
  const maxX = Math.max(...xs);
  const minY = Math.min(...ys);
  const maxY = Math.max(...ys);
  return {
    x: (minX + maxX) / 2,
    y: (minY + maxY) / 2,
    span: Math.max(leastSpan, Math.max(maxX - minX, maxY - minY) * margin),
  };
}

export function intentLabel(id: string | undefined): string {
  return flightIntents.find((intent) => intent.id === id)?.label ?? "专注";
}

const kmFormat = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0, useGrouping: true });

export function formatKm(km: number): string {
  return kmFormat.format(Math.max(0, Math.round(km)));
}

export function formatFlightTime(minutes: number): string {
  if (minutes >= 60) {
    return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, "0")}m`;
  }
  return `${minutes}m`;
}
