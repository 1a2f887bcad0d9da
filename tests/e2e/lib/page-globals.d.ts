// What the end-to-end tests' page functions find on the page's window.
interface Window {
  /** The host's bridge, in the host window only. */
  __TAVREL_HOST__: {
    invoke(command: string, args?: unknown): Promise<unknown>;
    channel(onMessage: (message: unknown) => void): number;
    closeChannel(id: number): void;
    storeWrite(name: string, text: string): Promise<void>;
  };
  /** Set on a page about to reload, so that the new page can be told from it. */
  beforeReload?: boolean;
}
