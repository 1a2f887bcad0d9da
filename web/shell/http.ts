// The shell's HTTP module: a `fetch`-compatible function whose transfer runs
// in the host (libcurl), for addresses a page fetch cannot reach from the
// page's own origin. The head arrives first; the body is then asked for piece
// by piece as the stream is read (one "fetch_read_body" a piece, answered with
// what the network has delivered), so event streams can be read as they come.
import { invoke } from "./invoke";

interface FetchHead {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

interface BodyPiece {
  data: string; // base64
  done: boolean;
}

// Statuses whose responses carry no body.
const nullBodyStatus = new Set([101, 103, 204, 205, 304]);

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException("The operation was aborted.", "AbortError");
}

function toBase64(bytes: Uint8Array): string {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(text);
}

function fromBase64(text: string): Uint8Array {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
  return bytes;
}

// Settles with the call, or rejects with the abort reason as soon as the
// signal fires, whichever comes first.
function untilAborted<T>(call: Promise<T>, signal: AbortSignal | undefined): Promise<T> {
  if (!signal) return call;
  if (signal.aborted) return Promise.reject(abortReason(signal));
  return new Promise<T>((resolve, reject) => {
    const onAbort = () => reject(abortReason(signal));
    signal.addEventListener("abort", onAbort, { once: true });
    call.then(resolve, reject).finally(() => signal.removeEventListener("abort", onAbort));
  });
}

async function requestBody(
  body: BodyInit | null | undefined,
  headers: Headers,
): Promise<string | null> {
  if (body === null || body === undefined) return null;
  // A Response serialises every body kind the way a fetch would.
  const encoded = new Response(body);
  const type = encoded.headers.get("content-type");
  if (type && !headers.has("content-type")) headers.set("content-type", type);
  return toBase64(new Uint8Array(await encoded.arrayBuffer()));
}

function responseHeaders(list: [string, string][]): Headers {
  const headers = new Headers();
  for (const [name, value] of list) {
    try {
      headers.append(name, value);
    } catch {
      // a header the page's Headers cannot hold is left out
    }
  }
  return headers;
}

/** `fetch` through the host's HTTP service (http and https addresses only). */
export async function fetch(input: RequestInfo | URL, init: RequestInit = {}): Promise<Response> {
  const source = input instanceof Request ? input : null;
  const signal = init.signal ?? source?.signal ?? undefined;
  if (signal?.aborted) throw abortReason(signal);

  const url = source ? source.url : input instanceof URL ? input.href : String(input);
  const method = (init.method ?? source?.method ?? "GET").toUpperCase();
  const headers = new Headers(source?.headers);
  new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  let body = init.body;
  if (body === undefined && source?.body) body = await source.arrayBuffer();
  const data = await requestBody(body, headers);

  const rid = await untilAborted(
    invoke<number>("plugin:http|fetch", {
      clientConfig: {
        method,
        url,
        headers: [...headers.entries()],
        data,
        maxRedirections: (init.redirect ?? source?.redirect) === "manual" ? 0 : 20,
      },
    }),
    signal,
  );
  let finished = false;
  const cancel = () => {
    if (!finished) void invoke("plugin:http|fetch_cancel", { rid }).catch(() => undefined);
    finished = true;
  };
  signal?.addEventListener("abort", cancel, { once: true });

  let head: FetchHead;
  try {
    head = await untilAborted(invoke<FetchHead>("plugin:http|fetch_send", { rid }), signal);
  } catch (error) {
    finished = true;
    signal?.removeEventListener("abort", cancel);
    throw error;
  }

  const done = () => {
    finished = true;
    signal?.removeEventListener("abort", cancel);
  };
  const hasBody = !nullBodyStatus.has(head.status) && method !== "HEAD";
  const stream = hasBody
    ? new ReadableStream<Uint8Array>({
        async pull(controller) {
          try {
            const piece = await untilAborted(
              invoke<BodyPiece>("plugin:http|fetch_read_body", { rid }),
              signal,
            );
            const bytes = fromBase64(piece.data);
            if (bytes.length > 0) controller.enqueue(bytes);
            if (piece.done) {
              done();
              controller.close();
            }
          } catch (error) {
            // A body cut short, reset or aborted errors the stream.
            if (!signal?.aborted) done();
            controller.error(error);
          }
        },
        cancel() {
          if (!finished) void invoke("plugin:http|fetch_cancel_body", { rid }).catch(() => {});
          done();
        },
      })
    : null;
  if (!hasBody) {
    void invoke("plugin:http|fetch_cancel_body", { rid }).catch(() => undefined);
    done();
  }

  // Statuses a Response cannot carry (1xx, 6xx+) are reported as failures.
  if (head.status < 200 || head.status > 599) {
    void stream?.cancel();
    throw new TypeError(`unexpected HTTP status ${head.status}`);
  }
  const response = new Response(stream, {
    status: head.status,
    statusText: head.statusText,
    headers: responseHeaders(head.headers),
  });
  Object.defineProperty(response, "url", { value: head.url });
  Object.defineProperty(response, "redirected", { value: head.url !== url });
  return response;
}
