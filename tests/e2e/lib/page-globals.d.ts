// What the end-to-end tests' page functions find on the page's window.
interface Window {
  /** The host's bridge, in the host window only. */
  __TAVREL_HOST__: {
    invoke(command: string, args?: unknown): Promise<unknown>;
    channel(onMessage: (message: unknown) => void): number;
    closeChannel(id: number): void;
    storeWrite(name: string, text: string): Promise<void>;
    storePieces(name: string, total: number, set: [number, string][]): Promise<void>;
  };
  /** Set on a page about to reload, so that the new page can be told from it. */
  beforeReload?: boolean;
  /** What a test's page functions note or keep between calls. */
  launchMessages?: string[];
  hanging?: { rid: unknown; pending: Promise<string> };
  assistantWrites?: number[];
  noteBedtime?: (bedtime: number) => void;
  /** Every text the live region has shown since a test began recording. */
  spoken?: string[];
  /** axe-core, once a test has added its script to the page. */
  axe?: {
    run(...args: unknown[]): Promise<{
      violations: { id: string; help: string; nodes: { target: string[] }[] }[];
    }>;
  };
  /** WebKit's message handlers, in the host window. */
  webkit?: { messageHandlers: { tavrel: { postMessage(text: string): Promise<string> } } };
}
