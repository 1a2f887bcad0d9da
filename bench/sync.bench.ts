// Gist sync on a large document (5,000 items, 8,000 sessions): building the local side,
// writing and reading the canonical text, and merging. Run with `npm run bench`.
import { bench, describe } from "vitest";
import { emptyData, type PlannerData } from "../web/planner";
import {
  buildSyncDoc,
  mergeSyncDocs,
  parseSyncDoc,
  serializeSyncDoc,
  toPlannerData,
  type SyncDoc,
} from "../web/sync/doc";

const now = 1_750_000_000_000;

function large(): PlannerData {
  const data = emptyData();
  for (let i = 0; i < 5000; i++) {
    data.items.push({
      id: `item-${i}`,
      title: `第 ${i} 项安排`,
      note: i % 7 ? "" : "带一段备注",
      start: now - i * 3_600_000,
      duration: 25 + (i % 60),
      kind: i % 5 ? "focus" : "life",
      done: i % 3 === 0,
      subjectId: `subject-${i % 10}`,
    });
  }
  for (let i = 0; i < 8000; i++) {
    data.sessions.push({
      id: `session-${i}`,
      title: `第 ${i % 5000} 项安排`,
      start: now - i * 1_800_000,
      end: now - i * 1_800_000 + 1_500_000,
      subjectId: `subject-${i % 10}`,
      itemId: `item-${i % 5000}`,
    });
  }
  return data;
}

const data = large();
const base = buildSyncDoc(data, null, now - 1000);
const text = serializeSyncDoc(base);
const changed = {
  ...data,
  items: data.items.map((it, i) => (i % 50 ? it : { ...it, done: !it.done })),
};
const local = buildSyncDoc(changed, base, now);
const remote = parseSyncDoc(text);

// Two devices' documents of 10,000 items each: one in ten changed on each side, one in ten
// only on one side.
function tenThousand(side: number): SyncDoc {
  const items = Array.from({ length: 10_000 }, (_, i) => ({
    id: `item-${i % 10 === side ? `${side}-${i}` : i}`,
    title: i % 10 === 5 + side ? `第 ${i} 项（${side} 改过）` : `第 ${i} 项`,
    note: "",
    start: now - i * 3_600_000,
    duration: 25,
    kind: "focus" as const,
    done: false,
    subjectId: null,
  }));
  return buildSyncDoc({ ...emptyData(), items }, null, now + side);
}
const sideA = tenThousand(0);
const sideB = parseSyncDoc(serializeSyncDoc(tenThousand(1)));

describe("merging two 10,000-record documents (target: under 50 ms)", () => {
  bench("mergeSyncDocs", () => {
    mergeSyncDocs(sideA, sideB, now);
  });
});

describe(`sync document (${(text.length / 1e6).toFixed(1)} MB of text)`, () => {
  bench("buildSyncDoc against a base", () => {
    buildSyncDoc(changed, base, now);
  });
  bench("serializeSyncDoc", () => {
    serializeSyncDoc(local);
  });
  bench("parseSyncDoc", () => {
    parseSyncDoc(text);
  });
  bench("mergeSyncDocs", () => {
    mergeSyncDocs(local, remote, now);
  });
  bench("toPlannerData", () => {
    toPlannerData(local, data.settings);
  });
});
