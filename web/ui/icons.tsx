import type { ReactElement, ReactNode, SVGProps } from "react";

type IconProps = Omit<SVGProps<SVGSVGElement>, "width" | "height" | "viewBox" | "children">;

function svg(size: number, props: IconProps, children: ReactNode): ReactElement {
  return (
    <svg width={size} height={size} viewBox="0 0 20 20" aria-hidden="true" {...props}>
      {children}
    </svg>
  );
}

function stroked(width: number, caps: boolean, joins: boolean): IconProps {
  return {
    fill: "none",
    stroke: "currentColor",
    strokeWidth: width,
    strokeLinecap: caps ? "round" : undefined,
    strokeLinejoin: joins ? "round" : undefined,
  };
}

const filled: IconProps = { fill: "currentColor" };

/** The page's inline icons; each takes its size in pixels and draws in the text colour. */
export const icons = {
  plus: (size = 16) => svg(size, stroked(2.1, true, false), <path d="M10 4v12M4 10h12" />),
  play: (size = 13) => svg(size, filled, <path d="M5 2.8v14.4l12-7.2z" />),
  check: (size = 12) => svg(size, stroked(2.6, true, true), <path d="M4.5 10.5l3.5 3.5 7.5-8" />),
  moon: (size = 15) =>
    svg(
      size,
      stroked(1.8, false, true),
      <path d="M15.5 12.5A6.5 6.5 0 0 1 7.5 4.5a6.5 6.5 0 1 0 8 8z" />,
    ),
  more: (size = 16) =>
    svg(
      size,
      filled,
      <>
        <circle cx="4.5" cy="10" r="1.6" />
        <circle cx="10" cy="10" r="1.6" />
        <circle cx="15.5" cy="10" r="1.6" />
      </>,
    ),
  close: (size = 14) => svg(size, stroked(2.2, true, false), <path d="M5 5l10 10M15 5L5 15" />),
  pause: (size = 14) =>
    svg(
      size,
      filled,
      <>
        <rect x="5" y="3.5" width="3.5" height="13" rx="1" />
        <rect x="11.5" y="3.5" width="3.5" height="13" rx="1" />
      </>,
    ),
  arrowUp: (size = 15) => svg(size, stroked(2.3, true, true), <path d="M10 16V4M5 9l5-5 5 5" />),
} satisfies Record<string, (size?: number) => ReactElement>;
