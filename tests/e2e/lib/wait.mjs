// Waiting in end-to-end tests: on a condition, never for a guessed time.

/** Resolves after `ms`. Only for pacing a poll, or where a test proves that nothing happens. */
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Polls `check` (sync or async) until it returns a truthy value, which it
 * resolves to; a throw counts as "not yet". Fails after `timeoutMs` naming `what`.
 */
export async function until(
  check,
  { what = "condition", timeoutMs = 15_000, intervalMs = 50 } = {},
) {
  const deadline = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}: ${last}`);
    await sleep(intervalMs);
  }
}

/**
 * For a page function: true once every finite animation in the document
 * (CSS transitions, entrances) has ended; endless ones (a pulse) do not count.
 */
export function animationsSettled() {
  return document
    .getAnimations()
    .every(
      (animation) =>
        animation.playState !== "running" ||
        animation.effect?.getComputedTiming().endTime === Infinity,
    );
}
