// A stand-in for the host's bridge object (window.__TAVREL_HOST__): commands go
// to a handler, with their arguments as the host would receive them (JSON);
// channels are kept so that a test can post to them.
import { vi } from "vitest";

type HostWindow = { __TAVREL_HOST__?: unknown };

export type CommandHandler = (command: string, args: Record<string, unknown>) => unknown;

export function installFakeBridge(handler: CommandHandler = () => null) {
  const channels = new Map<number, (message: unknown) => void>();
  // Ids start far from 0 so that a test sees the page pass on the host's own.
  let next = 7;
  const bridge = {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) =>
      handler(command, JSON.parse(JSON.stringify(args ?? {})) as Record<string, unknown>),
    ),
    channel: vi.fn((onMessage: (message: unknown) => void) => {
      channels.set(next, onMessage);
      return next++;
    }),
    closeChannel: vi.fn((id: number) => void channels.delete(id)),
  };
  (window as HostWindow).__TAVREL_HOST__ = bridge;
  return { bridge, channels };
}

export function removeFakeBridge() {
  delete (window as HostWindow).__TAVREL_HOST__;
}
