// The page side of the host bridge: named commands that answer JSON, and
// channels on which the host posts events (the update's download progress;
// an HTTP body is not posted but asked for, one command a piece, in http.ts).

/** Arguments of a host command: a JSON object. */
export type InvokeArgs = Record<string, unknown>;

interface HostBridge {
  invoke(command: string, args?: InvokeArgs): Promise<unknown>;
  channel(onMessage: (message: unknown) => void): number;
  closeChannel(id: number): void;
}

/** The bridge the host injects, or null in a plain browser. */
export function hostBridge(): HostBridge | null {
  if (typeof window === "undefined") return null;
  const bridge = (window as { __TAVREL_HOST__?: HostBridge }).__TAVREL_HOST__;
  return bridge ?? null;
}

/**
 * Calls a host command: "plugin:MODULE|NAME" for the shell's services, a
 * plain name for the program's own commands. Resolves with the command's
 * JSON answer; rejects with an Error carrying the host's error text (refused,
 * unknown, failed), or when the page does not run inside the host.
 */
export function invoke<T = unknown>(command: string, args?: InvokeArgs): Promise<T> {
  const bridge = hostBridge();
  if (!bridge) return Promise.reject(new Error("not running inside the Tavrel host"));
  return bridge.invoke(command, args) as Promise<T>;
}

/** A channel for host-to-page messages; pass `channel.id` in a command's arguments. */
export interface Channel {
  readonly id: number;
  close(): void;
  /** Lets a channel stand in the arguments directly: it serialises as its id. */
  toJSON(): number;
}

/** Opens a channel; outside the host it never receives anything. */
export function createChannel<T>(onMessage: (message: T) => void): Channel {
  const bridge = hostBridge();
  const id = bridge ? bridge.channel((message) => onMessage(message as T)) : 0;
  let open = true;
  return {
    id,
    close() {
      if (open && bridge) bridge.closeChannel(id);
      open = false;
    },
    toJSON: () => id,
  };
}
