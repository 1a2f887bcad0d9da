// The text a failure is shown as, for every layer of the page.

export interface ErrorTextOptions {
  /**
   * Also takes the `message` of a thrown object that is no Error (a failure passed on as a
   * plain record). By default only an Error's message counts.
   */
  anyObject?: boolean;
  /** An empty message counts as none, so the failure's own text is shown instead. */
  skipEmpty?: boolean;
}

/** A failure's message, or the failure itself as text. */
export function errorText(failure: unknown, options: ErrorTextOptions = {}): string {
  const carriesMessage =
    failure instanceof Error ||
    (options.anyObject === true && typeof failure === "object" && failure !== null);
  const message = carriesMessage ? (failure as { message?: unknown }).message : undefined;
  if (typeof message === "string" && !(options.skipEmpty && message === "")) return message;
  return String(failure);
}
