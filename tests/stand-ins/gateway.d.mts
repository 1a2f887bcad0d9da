// Types of the chat-gateway stand-in for the page's TypeScript tests.
import type { LoggedRequest, RequestMatch } from "./request-match.mjs";

export type { LoggedRequest, RequestMatch };

export type GatewayAnswer =
  | { status?: number; body?: unknown }
  | { raw: string }
  | { events: string[]; delayMs?: number }
  | { hang: true }
  | { reset: true }
  | { endless: { piece: string; delayMs?: number; oneLine?: boolean } };

export interface LiveStream {
  reached: Promise<void>;
  send(piece: string): void;
  line(text: string): void;
  end(): void;
  closed(): boolean;
}

export interface GatewayStandIn {
  url: string;
  token: string;
  log: LoggedRequest[];
  requests(match?: RequestMatch): LoggedRequest[];
  setModels(ids: string[]): void;
  setReply(
    pieces: string[],
    options?: { delayMs?: number; finishReason?: string | null; refusal?: boolean },
  ): void;
  failNext(match: RequestMatch, answer: GatewayAnswer): void;
  streamNext(): LiveStream;
  close(): Promise<void>;
}

export function contentLine(text: string): string;
export function chunkLine(
  delta: Record<string, unknown>,
  finishReason?: string | null,
  model?: string,
): string;
export function errorBody(
  message: string,
  code: string | null,
  type?: string,
): { error: { message: string; type: string; param: null; code: string | null } };
export function startGatewayStandIn(options?: {
  port?: number;
  token?: string;
}): Promise<GatewayStandIn>;
