import { afterEach, describe, expect, it } from "vitest";
import { check, type DownloadEvent } from "./updater";
import { installFakeBridge, removeFakeBridge } from "../../testing";

afterEach(removeFakeBridge);

describe("updater", () => {
  it("checks, then downloads and installs with the progress events in order", async () => {
    const { channels } = installFakeBridge(async (command, args) => {
      if (command === "plugin:updater|check")
        return {
          rid: 4,
          version: "0.4.7",
          currentVersion: "0.4.6",
          date: null,
          body: "notes",
        };
      if (command === "plugin:updater|download_and_install") {
        expect(args.rid).toBe(4);
        const post = channels.get(args.onEvent as number)!;
        post({ event: "Started", data: { contentLength: 10 } });
        post({ event: "Progress", data: { chunkLength: 10 } });
        post({ event: "Finished", data: {} });
        return null;
      }
      return null;
    });
    const update = await check();
    expect(update).toMatchObject({ version: "0.4.7", currentVersion: "0.4.6", body: "notes" });
    expect(update?.date).toBeUndefined();
    const events: DownloadEvent[] = [];
    await update!.downloadAndInstall((event) => events.push(event));
    expect(events.map((e) => e.event)).toEqual(["Started", "Progress", "Finished"]);
    expect(channels.size).toBe(0);
  });

  it("answers null when the feed offers nothing newer", async () => {
    installFakeBridge(async () => null);
    await expect(check()).resolves.toBeNull();
  });
});
