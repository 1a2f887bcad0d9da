// Small numbers of the launch page: seeded randomness (the same mission for
// the same item) and easing.

/** A random source in [0, 1) that gives the same numbers for the same text. */
export function seeded(text) {
  let h = 1779033703 ^ text.length;
  for (let i = 0; i < text.length; i++) {
    h = Math.imul(h ^ text.charCodeAt(i), 3432918353);
    h = (h << 13) | (h >>> 19);
  }
  let s = h >>> 0;
  return function () {
    s = (s + 1831565813) >>> 0;
    let r = Math.imul(s ^ (s >>> 15), s | 1);
    r = (r + Math.imul(r ^ (r >>> 7), r | 61)) ^ r;
    return ((r ^ (r >>> 14)) >>> 0) / 4294967296;
  };
}

export function clamp(x, lo, hi) {
  return Math.max(lo, Math.min(hi, x));
}

export function smooth(a, b, x) {
  const t = clamp((x - a) / (b - a), 0, 1);
  return t * t * (3 - 2 * t);
}

export function mix(a, b, t) {
  return a + (b - a) * t;
}

export function rgb(c1, c2, t) {
  return (
    "rgb(" +
    Math.round(mix(c1[0], c2[0], t)) +
    "," +
    Math.round(mix(c1[1], c2[1], t)) +
    "," +
    Math.round(mix(c1[2], c2[2], t)) +
    ")"
  );
}
