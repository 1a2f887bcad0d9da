// The shell's self-update module: check the update feed, then download,
// verify and install the signed package with progress events.
import { createChannel, invoke } from "../../shell/invoke";

/** Progress of a download, in order: Started, any number of Progress, Finished. */
export type DownloadEvent =
  | { event: "Started"; data: { contentLength?: number } }
  | { event: "Progress"; data: { chunkLength: number } }
  | { event: "Finished"; data: Record<string, never> };

interface UpdateMetadata {
  rid: number;
  version: string;
  currentVersion: string;
  date: string | null;
  body: string | null;
}

export interface Update {
  readonly version: string;
  readonly currentVersion: string;
  /** Publication date as the feed gives it. */
  readonly date?: string;
  /** Release notes. */
  readonly body?: string;
  /** Downloads and verifies the package; install() then puts it in place. */
  download(onEvent?: (event: DownloadEvent) => void): Promise<void>;
  install(): Promise<void>;
  /** Completes once the new program is in place; restart to run it. */
  downloadAndInstall(onEvent?: (event: DownloadEvent) => void): Promise<void>;
}

function withEvents(
  command: string,
  rid: number,
  onEvent?: (event: DownloadEvent) => void,
): Promise<void> {
  const channel = createChannel<DownloadEvent>((event) => onEvent?.(event));
  return invoke<null>(command, { rid, onEvent: channel.id })
    .then(() => undefined)
    .finally(() => channel.close());
}

/** The newer version the feed offers, or null when there is none. */
export async function check(): Promise<Update | null> {
  const found = await invoke<UpdateMetadata | null>("plugin:updater|check");
  if (!found) return null;
  const { rid } = found;
  return {
    version: found.version,
    currentVersion: found.currentVersion,
    date: found.date ?? undefined,
    body: found.body ?? undefined,
    download: (onEvent) => withEvents("plugin:updater|download", rid, onEvent),
    install: () => invoke<null>("plugin:updater|install", { rid }).then(() => undefined),
    downloadAndInstall: (onEvent) =>
      withEvents("plugin:updater|download_and_install", rid, onEvent),
  };
}
