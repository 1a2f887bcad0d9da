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
  { status?: number; body?: unknown } | { status?: number; raw: string } | { reset: true };

export interface GithubStandIn {
  url: string;
  log: LoggedRequest[];
  requests(match?: RequestMatch): LoggedRequest[];
  addAccount(token: string): void;
  revoke(token: string): void;
  addGist(
    token: string,
    gist?: { files?: Record<string, string | StandInFile>; description?: string; public?: boolean },
  ): string;
  gistIds(token: string): string[];
  gist(id: string): StandInGist | undefined;
  fileText(id: string, name?: string): string | null;
  setFile(id: string, name: string, file: string | StandInFile): void;
  deleteGist(id: string): void;
  failNext(match: RequestMatch, answer: StandInAnswer): void;
  hold(match: RequestMatch): { reached: Promise<void>; release(): void };
  close(): Promise<void>;
}

export function startGithubStandIn(options?: { port?: number }): Promise<GithubStandIn>;
