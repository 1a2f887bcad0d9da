/**
 * Writes a text to the system clipboard; false when the web view offers none
 * or it refuses. Never throws, so a click handler can drop the answer.
 */
export async function copyText(text: string): Promise<boolean> {
  try {
    const clipboard = typeof navigator === "undefined" ? undefined : navigator.clipboard;
    if (!clipboard) return false;
    await clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}
