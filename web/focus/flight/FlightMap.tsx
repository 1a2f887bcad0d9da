import { useEffect, useId, useRef, useState, type ReactNode } from "react";
import { landPath, projectLatLon, type Airport, type Camera, type MapPoint } from "./geo";
import type { StyleVars as Vars } from "../session/shared";

export type FlightMapProps = {
  camera: Camera;
  children?: ReactNode;
  className?: string;
  /** Seconds a camera move takes. */
  duration?: number;
};

/** View units along the shorter visible side of a 1000 × 1000 drawing sliced to cover its box. */
function visibleShortSide(width: number, height: number): number {
  return (1000 * Math.min(width, height)) / Math.max(width, height);
}

/** An id that is unique in the page and made of letters and digits only. */
export function useAlnumId(prefix: string): string {
  return prefix + useId().replace(/[^a-zA-Z0-9]/g, "");
}

/**
 * The dark coastline map. The camera only sets style variables; the sheet
 * animates them, so a camera move repaints without rebuilding the drawing.
 */
export function FlightMap({ camera, children, className, duration = 1.1 }: FlightMapProps) {
  const ref = useRef<SVGSVGElement>(null);
  const [viewSpan, setViewSpan] = useState(640);
  const dotsId = useAlnumId("fmapdots");
  const clipId = useAlnumId("fmapclip");

  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === "undefined") return;
    const measure = (width: number, height: number) => {
      if (width > 0 && height > 0) setViewSpan(visibleShortSide(width, height));
    };
    const box = el.getBoundingClientRect();
    measure(box.width, box.height);
    const observer = new ResizeObserver((entries) => {
      const rect = entries[entries.length - 1]?.contentRect;
      if (rect) measure(rect.width, rect.height);
    });
    observer.observe(el);
    return () => observer.disconnect();
  }, []);

  const k = viewSpan / camera.span;
  const cam: Vars = {
    "--cx": camera.x,
    "--cy": camera.y,
    "--k": k,
    "--rot": camera.rot ?? 0,
    "--cam-dur": `${duration}s`,
  };
  const land = landPath();

  return (
    <svg
      ref={ref}
      className={className ? `fmap ${className}` : "fmap"}
      viewBox="0 0 1000 1000"
      preserveAspectRatio="xMidYMid slice"
      aria-hidden="true"
    >
      <defs>
        <pattern id={dotsId} width="9" height="9" patternUnits="userSpaceOnUse">
          <circle className="fmap-dot" cx="4.5" cy="4.5" r="1.25" />
        </pattern>
        <clipPath id={clipId}>
          <path className="fmap-cam" style={cam} d={land} />
        </clipPath>
      </defs>
      <rect className="fmap-sea" width="1000" height="1000" />
      <g className="fmap-cam" style={cam}>
        <path className="fmap-land" d={land} />
      </g>
      <rect width="1000" height="1000" fill={`url(#${dotsId})`} clipPath={`url(#${clipId})`} />
      <g className="fmap-cam" style={cam}>
        <path className="fmap-coast" d={land} />
        {children}
      </g>
    </svg>
  );
}

/** A label at a map point that stays upright and keeps its screen size. */
export function MapLabel({
  at,
  children,
  className,
}: {
  at: MapPoint;
  children?: ReactNode;
  className?: string;
}) {
  const style: Vars = { "--lx": `${at.x}px`, "--ly": `${at.y}px` };
  return (
    <g className={className ? `fmap-label ${className}` : "fmap-label"} style={style}>
      {children}
    </g>
  );
}

const departureGlyph = "M7 16 h11 M8 11.5 l8 -3 l1.5 1.2 l-7 3.6 Z";
const arrivalGlyph = "M7 16 h11 M8 9 l8 3.2 l-1 1.4 l-7.5 -2.6 Z";

export function AirportTag({
  airport,
  kind,
  side = "right",
}: {
  airport: Airport;
  kind: "from" | "to";
  side?: "right" | "left";
}) {
  const w = 20 + 10.5 * airport.code.length;
  const offset = side === "right" ? 12 : -12 - w;
  return (
    <MapLabel at={projectLatLon(airport)} className={`fmap-tag is-${kind}`}>
      <circle className="fmap-pin" r="5" />
      <g transform={`translate(${offset} -13)`}>
        <rect className="fmap-tag-bg" width={w} height="26" rx="7" />
        <path className="fmap-tag-glyph" d={kind === "from" ? departureGlyph : arrivalGlyph} />
        <text x="22" y="17.5">
          {airport.code}
        </text>
      </g>
    </MapLabel>
  );
}
