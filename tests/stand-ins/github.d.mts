// Types of the GitHub gist stand-in for the page's TypeScript tests.
import type { LoggedRequest, RequestMatch } from "./request-match.mjs";

export type { LoggedRequest, RequestMatch };

export interface StandInFile {
  content: string;
  truncated?: boolean;
  rawUrl?: string;
  nullContent?: boolean;
  noRawUrl?: boolean;
}

export interface StandInGist {
  id: string;
  token: string;
  description: string;
  public: boolean;
  files: Map<string, StandInFile>;
}

export type StandInAnswer =
  | { status?: number; body?: unknown; headers?: Record<string, string> }
  | { status?: number; raw: string; headers?: Record<string, string> }
  | { reset: true };

export interface GithubRequest extends LoggedRequest {
  /** "api" for the REST API's origin, "raw" for the raw files' one. */
  origin: "api" | "raw";
}

export interface GithubStandIn {
  url: string;
  rawUrl: string;
  log: GithubRequest[];
  requests(match?: RequestMatch & { origin?: "api" | "raw" }): GithubRequest[];
  addAccount(token: string, options?: { gistScope?: boolean }): void;
  revoke(token: string): void;
  setGistScope(token: string, gistScope: boolean): void;
  addGist(
    token: string,
    gist?: { files?: Record<string, string | StandInFile>; description?: string; public?: boolean },
  ): string;
  setClock(now: (() => number) | null): void;
  gistIds(token: string): string[];
  gist(id: string): StandInGist | undefined;
  fileText(id: string, name?: string): string | null;
  setFile(id: string, name: string, file: string | StandInFile): void;
  deleteGist(id: string): void;
  failNext(match: RequestMatch, answer: StandInAnswer): void;
  hold(match: RequestMatch): { reached: Promise<void>; release(): void };
  close(): Promise<void>;
}

export const corsAllowHeaders: string;
export const truncateBytes: number;
export function rateLimitAnswer(options?: {
  status?: number;
  resetAt?: number;
  retryAfter?: number | string;
}): { status: number; headers: Record<string, string>; body: unknown };

export function startGithubStandIn(options?: { port?: number }): Promise<GithubStandIn>;
