// Types of the stand-ins' request matching and request logs.
export interface RequestMatch {
  method?: string;
  path?: string | RegExp;
}

export interface LoggedRequest {
  method: string;
  path: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
  time: number;
}

export function matches(match: RequestMatch, method: string, path: string): boolean;
