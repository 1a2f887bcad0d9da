import { useEffect, useRef, useState } from "react";

function prefersReducedMotion(): boolean {
  return (
    typeof window.matchMedia === "function" &&
    window.matchMedia("(prefers-reduced-motion: reduce)").matches
  );
}

/**
 * A shown figure that counts up from 0 when the view is created and glides
 * from its last shown value to every new target (ease-out cubic).
 */
export function useCountUp(target: number, duration = 800): number {
  const [shown, setShown] = useState(0);
  const last = useRef(0);

  useEffect(() => {
    const show = (value: number) => {
      last.current = value;
      setShown(value);
    };
    if (prefersReducedMotion() || !(duration > 0)) {
      show(target);
      return;
    }
    const from = last.current;
    let began: number | null = null;
    let frame = 0;
    const step = (time: number) => {
      began ??= time;
      const p = Math.min(1, (time - began) / duration);
      show(from + (target - from) * (1 - (1 - p) ** 3));
      if (p < 1) frame = requestAnimationFrame(step);
    };
    frame = requestAnimationFrame(step);
    return () => cancelAnimationFrame(frame);
  }, [target, duration]);

  return shown;
}
