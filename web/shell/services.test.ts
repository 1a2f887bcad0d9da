import { afterEach, describe, expect, it, vi } from "vitest";
import { fetch } from "./http";
import { deleteSecret, getSecret, setSecret } from "./secrets";
import { installFakeBridge, removeFakeBridge } from "../testing";

afterEach(removeFakeBridge);

const b64 = (text: string) => btoa(String.fromCharCode(...new TextEncoder().encode(text)));

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

describe("http fetch through the host", () => {
  it("sends the request as given and streams the body piece by piece", async () => {
    const pieces = [deferred<unknown>(), deferred<unknown>()];
    let reads = 0;
    const seen: Record<string, unknown>[] = [];
    installFakeBridge(async (command, args) => {
      seen.push({ command, ...args });
      if (command === "plugin:http|fetch") return 7;
      if (command === "plugin:http|fetch_send")
        return {
          status: 200,
          statusText: "OK",
          url: "https://gw.example/v1/chat/completions",
          headers: [["content-type", "text/event-stream"]],
          rid: 7,
        };
      if (command === "plugin:http|fetch_read_body") return pieces[reads++].promise;
      return null;
    });
    const response = await fetch("https://gw.example/v1/chat/completions", {
      method: "post",
      headers: { Authorization: "Bearer t", "Content-Type": "application/json" },
      body: '{"stream":true}',
    });
    expect(response.status).toBe(200);
    expect(response.ok).toBe(true);
    expect(response.headers.get("content-type")).toBe("text/event-stream");
    const config = (seen[0].clientConfig ?? {}) as Record<string, unknown>;
    expect(config.method).toBe("POST");
    expect(config.headers).toEqual([
      ["authorization", "Bearer t"],
      ["content-type", "application/json"],
    ]);
    expect(atob(config.data as string)).toBe('{"stream":true}');

    const reader = response.body!.getReader();
    const decoder = new TextDecoder();
    const first = reader.read();
    pieces[0].resolve({ data: b64("data: 一\n\n"), done: false });
    expect(decoder.decode((await first).value)).toBe("data: 一\n\n");
    const second = reader.read();
    pieces[1].resolve({ data: b64("data: [DONE]\n\n"), done: true });
    expect(decoder.decode((await second).value)).toBe("data: [DONE]\n\n");
    expect((await reader.read()).done).toBe(true);
  });

  it("rejects pending calls as AbortError and cancels the transfer", async () => {
    const cancelled: unknown[] = [];
    installFakeBridge(async (command, args) => {
      if (command === "plugin:http|fetch") return 3;
      if (command === "plugin:http|fetch_cancel") cancelled.push(args.rid);
      if (command === "plugin:http|fetch_send") return new Promise(() => {});
      return null;
    });
    const controller = new AbortController();
    const pending = fetch("http://127.0.0.1:9/hang", { signal: controller.signal });
    await new Promise((r) => setTimeout(r, 0)); // the request is under way
    controller.abort();
    await expect(pending).rejects.toMatchObject({ name: "AbortError" });
    await vi.waitFor(() => expect(cancelled).toEqual([3]));
    await expect(fetch("http://x/", { signal: controller.signal })).rejects.toMatchObject({
      name: "AbortError",
    });
  });

  it("passes the host's refusal and body errors on", async () => {
    installFakeBridge(async (command) => {
      if (command === "plugin:http|fetch") throw new Error("the scheme ftp is not allowed");
      return null;
    });
    await expect(fetch("ftp://example.com/")).rejects.toThrow("the scheme ftp is not allowed");

    installFakeBridge(async (command) => {
      if (command === "plugin:http|fetch") return 1;
      if (command === "plugin:http|fetch_send")
        return { status: 200, statusText: "OK", url: "http://a/", headers: [], rid: 1 };
      if (command === "plugin:http|fetch_read_body") throw new Error("response body cut short");
      return null;
    });
    const response = await fetch("http://a/");
    await expect(response.text()).rejects.toThrow("response body cut short");
  });
});

describe("secrets", () => {
  it("keeps a secret in memory outside the host, never in local storage", async () => {
    await expect(getSecret("github-token")).resolves.toBeNull();
    await setSecret("github-token", "ghp_secret");
    await expect(getSecret("github-token")).resolves.toBe("ghp_secret");
    expect(JSON.stringify({ ...localStorage })).not.toContain("ghp_secret");
    await deleteSecret("github-token");
    await expect(getSecret("github-token")).resolves.toBeNull();
  });

  it("asks the host inside it, and tells a failure from absent", async () => {
    installFakeBridge(async (command, args) => {
      if (command === "plugin:secrets|get" && args.name === "gateway-token") return null;
      throw new Error("protected storage could not read a secret");
    });
    await expect(getSecret("gateway-token")).resolves.toBeNull();
    await expect(getSecret("github-token")).rejects.toThrow("protected storage");
  });
});
