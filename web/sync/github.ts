// The four GitHub gist calls of sync, through the page's own fetch.

export const syncFileName = "tavrel-sync.json";
export const syncGistDescription = "Tavrel sync data — managed by the app, do not edit";

const defaultApiBase = "https://api.github.com";
const searchPages = 5;
const pageSize = 100;

export const tokenRejectedText = "GitHub 令牌无效、过期，或没有 gist 权限";
export const unreadableFileText = "云端的同步文件无法读取";
const unexpectedAnswerText = "GitHub 的回答无法识别";

/** A failure whose message is the text the sync status shows. */
export class SyncError extends Error {
  override name = "SyncError";
}

/** The REST API's base address: a build setting of the page, without a trailing slash. */
export function githubApiBase(): string {
  const configured = import.meta.env.VITE_TAVREL_GITHUB_API;
  const base =
    typeof configured === "string" && configured.trim() ? configured.trim() : defaultApiBase;
  return base.replace(/\/+$/, "");
}

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function judgeStatus(status: number): void {
  if (status === 401 || status === 403) throw new SyncError(tokenRejectedText);
  if (status < 200 || status > 299) throw new SyncError(`GitHub 返回错误 ${status}`);
}

/**
 * One call of the API: path is appended to the base. The token goes only to the base's own
 * origin, so a path can never carry it elsewhere.
 */
export async function githubRequest<T = unknown>(
  token: string,
  method: string,
  path: string,
  body?: unknown,
): Promise<T> {
  const base = githubApiBase();
  const url = new URL(base + path);
  if (url.origin !== new URL(base).origin) throw new SyncError(unexpectedAnswerText);
  const headers: Record<string, string> = {
    Authorization: `Bearer ${token}`,
    Accept: "application/vnd.github+json",
    "X-GitHub-Api-Version": "2022-11-28",
  };
  if (body !== undefined) headers["Content-Type"] = "application/json";
  let response: Response;
  let text: string;
  try {
    response = await fetch(url, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: "no-store",
    });
  } catch (error) {
    throw new SyncError(`网络问题：${messageOf(error)}`);
  }
  judgeStatus(response.status);
  try {
    text = await response.text();
  } catch (error) {
    throw new SyncError(`网络问题：${messageOf(error)}`);
  }
  return JSON.parse(text) as T;
}

function member(value: unknown, name: string): unknown {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return undefined;
  return Object.prototype.hasOwnProperty.call(value, name)
    ? (value as Record<string, unknown>)[name]
    : undefined;
}

function gistIdOf(gist: unknown): string {
  const id = member(gist, "id");
  if (typeof id !== "string" || id === "") throw new SyncError(unexpectedAnswerText);
  return id;
}

function gistPath(gistId: string): string {
  // The id comes from the API; encoded, it can only ever name one gist.
  return `/gists/${encodeURIComponent(gistId)}`;
}

/** The id of the first gist, in list order, that holds the sync file; null when none does. */
export async function findSyncGist(token: string): Promise<string | null> {
  for (let page = 1; page <= searchPages; page++) {
    const list = await githubRequest<unknown>(
      token,
      "GET",
      `/gists?per_page=${pageSize}&page=${page}`,
    );
    if (!Array.isArray(list)) throw new SyncError(unexpectedAnswerText);
    for (const gist of list) {
      if (member(member(gist, "files"), syncFileName) !== undefined) return gistIdOf(gist);
    }
    if (list.length < pageSize) break;
  }
  return null;
}

/** Creates the private sync gist holding text; resolves to its id. */
export async function createSyncGist(token: string, text: string): Promise<string> {
  const gist = await githubRequest<unknown>(token, "POST", "/gists", {
    description: syncGistDescription,
    public: false,
    files: { [syncFileName]: { content: text } },
  });
  return gistIdOf(gist);
}

/** A raw-file address may get the token only over https or on the API's own origin. */
function rawAddressAllowed(url: URL): boolean {
  return url.protocol === "https:" || url.origin === new URL(githubApiBase()).origin;
}

async function readRawFile(token: string, address: string): Promise<string> {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw new SyncError(unreadableFileText);
  }
  if (!rawAddressAllowed(url)) throw new SyncError(unreadableFileText);
  let response: Response;
  try {
    response = await fetch(url, {
      headers: { Authorization: `Bearer ${token}` },
      cache: "no-store",
    });
    judgeStatus(response.status);
    return await response.text();
  } catch (error) {
    if (error instanceof SyncError) throw error;
    throw new SyncError(messageOf(error));
  }
}

/**
 * The sync file's text, or null when the gist holds no such file. A file that is there but
 * cannot be read fails: taking it for a missing one would overwrite it.
 */
export async function readSyncFile(token: string, gistId: string): Promise<string | null> {
  const gist = await githubRequest<unknown>(token, "GET", gistPath(gistId));
  const files = member(gist, "files");
  // Only a gist whose files lack the name has no file; an answer without files is no gist.
  if (files === null || typeof files !== "object" || Array.isArray(files)) {
    throw new SyncError(unexpectedAnswerText);
  }
  const file = member(files, syncFileName);
  if (file === undefined || file === null) return null;
  const content = member(file, "content");
  const rawUrl = member(file, "raw_url");
  const truncated = member(file, "truncated") === true;
  if (typeof content === "string" && !truncated) return content;
  if (typeof rawUrl === "string" && rawUrl !== "") return readRawFile(token, rawUrl);
  throw new SyncError(unreadableFileText);
}

/** Writes text as the sync file of the gist, adding the file when it is missing. */
export async function writeSyncFile(token: string, gistId: string, text: string): Promise<void> {
  await githubRequest<unknown>(token, "PATCH", gistPath(gistId), {
    files: { [syncFileName]: { content: text } },
  });
}
