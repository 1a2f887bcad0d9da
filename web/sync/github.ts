// The four GitHub gist calls of sync. Inside the host they go through the host's HTTP service;
// in a plain browser through the page's fetch, with only headers GitHub's CORS answer allows.
import { errorText, formatClock } from "../planner";
import { hostFetch } from "../shell/hostFetch";
import { hostErrorText } from "../shell/hostErrors";
import { inShell } from "../ui/platform";

export const syncFileName = "tavrel-sync.json";
export const syncGistDescription = "Tavrel sync data — managed by the app, do not edit";

const defaultApiBase = "https://api.github.com";
const searchPages = 5;
const pageSize = 100;

export const tokenRejectedText = "GitHub 令牌无效、过期，或没有 gist 权限";
export const unreadableFileText = "云端的同步文件无法读取";
const unexpectedAnswerText = "GitHub 的回答无法识别";

/**
 * The largest sync file a run reads or writes, in UTF-8 bytes: GitHub serves a gist file's whole
 * text (its raw address) only up to ten megabytes, so a bigger file could be written here and
 * then never read back anywhere. Bigger ones fail before they are parsed or uploaded.
 */
export const syncFileLimitBytes = 10_000_000;
export const fileTooLargeText =
  "云端的同步文件超过 10 MB（GitHub 能完整读出的上限），这台设备没有读取它";
export const fileTooLargeToWriteText =
  "同步文件会超过 10 MB（GitHub 能完整读出的上限），这次没有上传，两边的数据都没有改动；删掉一些旧的安排或记录后再同步";

/** A failure whose message is the text the sync status shows. */
export class SyncError extends Error {
  override name = "SyncError";
}

/** The sync file is bigger than a run reads (or, with forWrite, than it may write). */
export class FileTooLargeError extends SyncError {
  constructor(forWrite = false) {
    super(forWrite ? fileTooLargeToWriteText : fileTooLargeText);
  }
}

/** An answer outside 200 to 299 that is neither a rate limit nor a refused token. */
export class GithubStatusError extends SyncError {
  constructor(readonly status: number) {
    super(`GitHub 返回错误 ${status}`);
  }
}

/** GitHub asks to wait; `until` is when it lets calls through again, when it said so. */
export class RateLimitError extends SyncError {
  constructor(readonly until: number | null) {
    super(rateLimitedText(until));
  }
}

export function rateLimitedText(until: number | null): string {
  return until === null
    ? "GitHub 请求太频繁，要求稍等一会儿再同步"
    : `GitHub 请求太频繁，要求等到 ${formatClock(until)} 再同步`;
}

/** The REST API's base address: a build setting of the page, without a trailing slash. */
export function githubApiBase(): string {
  const configured = import.meta.env.VITE_TAVREL_GITHUB_API;
  const base =
    typeof configured === "string" && configured.trim() ? configured.trim() : defaultApiBase;
  return base.replace(/\/+$/, "");
}

/** When a limited answer lets calls through again: the later of retry-after and the reset. */
function rateLimitEnd(headers: Headers, now: number): number | null {
  let end: number | null = null;
  const later = (t: number) => {
    if (Number.isFinite(t) && (end === null || t > end)) end = t;
  };
  const retryAfter = headers.get("retry-after")?.trim();
  if (retryAfter) {
    // Seconds, or an HTTP date.
    later(/^\d+$/.test(retryAfter) ? now + Number(retryAfter) * 1000 : Date.parse(retryAfter));
  }
  const reset = headers.get("x-ratelimit-reset")?.trim();
  if (headers.get("x-ratelimit-remaining")?.trim() === "0" && reset && /^\d+$/.test(reset)) {
    later(Number(reset) * 1000);
  }
  return end;
}

function isRateLimited(response: Response): boolean {
  if (response.status === 429) return true;
  return (
    response.status === 403 &&
    (response.headers.get("x-ratelimit-remaining")?.trim() === "0" ||
      response.headers.has("retry-after"))
  );
}

function judgeStatus(response: Response): void {
  const { status } = response;
  if (isRateLimited(response)) throw new RateLimitError(rateLimitEnd(response.headers, Date.now()));
  if (status === 401 || status === 403) throw new SyncError(tokenRejectedText);
  if (status < 200 || status > 299) throw new GithubStatusError(status);
}

type DateListener = (header: string | null, sentAt: number, receivedAt: number) => void;
let dateListener: DateListener | null = null;

/** Hears the Date header of every API answer, with when its request went and came back. */
export function onServerDate(listener: DateListener | null): void {
  dateListener = listener;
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
  };
  // GitHub's CORS answer does not allow the version header, and a call without it gets this
  // same version; only the host, which is not bound by CORS, names it.
  if (inShell) headers["X-GitHub-Api-Version"] = "2022-11-28";
  if (body !== undefined) headers["Content-Type"] = "application/json";
  let response: Response;
  let text: string;
  const sentAt = Date.now();
  try {
    response = await hostFetch(url.href, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      cache: "no-store",
    });
  } catch (error) {
    throw new SyncError(`网络问题：${hostErrorText(errorText(error))}`);
  }
  dateListener?.(response.headers.get("date"), sentAt, Date.now());
  judgeStatus(response);
  try {
    text = await response.text();
  } catch (error) {
    throw new SyncError(`网络问题：${hostErrorText(errorText(error))}`);
  }
  return JSON.parse(text) as T;
}

/** A token without the gist scope gets 404 where a token with it would list or create. */
async function needingGistScope<T>(call: Promise<T>): Promise<T> {
  try {
    return await call;
  } catch (error) {
    if (error instanceof GithubStatusError && error.status === 404) {
      throw new SyncError(tokenRejectedText);
    }
    throw error;
  }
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
    const list = await needingGistScope(
      githubRequest<unknown>(token, "GET", `/gists?per_page=${pageSize}&page=${page}`),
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
  const gist = await needingGistScope(
    githubRequest<unknown>(token, "POST", "/gists", {
      description: syncGistDescription,
      public: false,
      files: { [syncFileName]: { content: text } },
    }),
  );
  return gistIdOf(gist);
}

/**
 * A file cut short in the API's answer, read whole from its raw address. That address is on
 * another origin and needs no token for a secret gist, so none is sent; any failure there
 * leaves the file unreadable.
 */
async function readRawFile(address: string): Promise<string> {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    throw new SyncError(unreadableFileText);
  }
  if (url.protocol !== "https:" && url.protocol !== "http:") {
    throw new SyncError(unreadableFileText);
  }
  try {
    const response = await hostFetch(url.href, { cache: "no-store" });
    if (!response.ok) throw new SyncError(unreadableFileText);
    if (Number(response.headers.get("content-length")) > syncFileLimitBytes) {
      throw new FileTooLargeError();
    }
    return await response.text();
  } catch (error) {
    if (error instanceof FileTooLargeError) throw error;
    throw new SyncError(unreadableFileText);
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
  // A file too big to handle is not fetched at all.
  const size = member(file, "size");
  if (typeof size === "number" && size > syncFileLimitBytes) throw new FileTooLargeError();
  const content = member(file, "content");
  const rawUrl = member(file, "raw_url");
  const truncated = member(file, "truncated") === true;
  if (typeof content === "string" && !truncated) return content;
  if (typeof rawUrl === "string" && rawUrl !== "") return readRawFile(rawUrl);
  throw new SyncError(unreadableFileText);
}

/** Writes text as the sync file of the gist, adding the file when it is missing. */
export async function writeSyncFile(token: string, gistId: string, text: string): Promise<void> {
  try {
    await githubRequest<unknown>(token, "PATCH", gistPath(gistId), {
      files: { [syncFileName]: { content: text } },
    });
  } catch (error) {
    if (!(error instanceof GithubStatusError) || error.status !== 404) throw error;
    // 404 comes both for a gist that is gone and for a token that may read a secret gist but
    // not write it: a read tells them apart (and fails like a run's read when the gist is gone).
    await githubRequest<unknown>(token, "GET", gistPath(gistId));
    throw new SyncError(tokenRejectedText);
  }
}
