import { describe, expect, test } from "vitest";
import { emptyData, ideasNewestFirst, sampleData, type PlannerData } from "../planner";
import {
  boundFutureStamps,
  buildSyncDoc,
  futureStampLimitMs,
  NewerSchemaError,
  canonicalJson,
  hasContent,
  mergeSyncDocs,
  parseSyncDoc,
  recordNormalizers,
  sameJson,
  serializeSyncDoc,
  toPlannerData,
  tombstoneLifetimeMs,
  type SyncDoc,
  type SyncEntry,
} from "./doc";

const now = 1_750_000_000_000;

function doc(parts: Partial<Record<keyof SyncDoc, unknown>> = {}): string {
  return JSON.stringify(parts);
}

function live<T>(updatedAt: number, data: T): SyncEntry<T> {
  return { updatedAt, deleted: false, data };
}

function plannerWith(change: Partial<PlannerData>): PlannerData {
  return { ...emptyData(), ...change };
}

describe("normalisers", () => {
  test.each([
    ["subject", {}, { name: "", color: "#5E5CE6", kind: "course", order: 0 }],
    [
      "subject",
      { id: "s", name: "数学", color: "#5e5ce6", kind: "hobby", order: 2.5, extra: 1 },
      { name: "数学", color: "#5E5CE6", kind: "hobby", order: 3 },
    ],
    [
      "subject",
      { color: 7, kind: "Hobby", order: -2.5 },
      { name: "", color: "#5E5CE6", kind: "course", order: -2 },
    ],
    ["subject", { color: "" }, { name: "", color: "", kind: "course", order: 0 }],
    [
      "item",
      { title: 3, start: "5", duration: NaN, kind: "life", done: "yes", subjectId: "" },
      { title: "", note: "", start: 0, duration: 25, kind: "life", done: true, subjectId: null },
    ],
    [
      "item",
      { kind: "other", done: 0, duration: -7.4, start: Infinity },
      { title: "", note: "", start: 0, duration: -7, kind: "focus", done: false, subjectId: null },
    ],
    [
      "session",
      { start: 1.5, end: 2.49, itemId: "i" },
      { title: "", start: 2, end: 2, subjectId: null, itemId: "i" },
    ],
    ["quiz", { readiness: 0.333 }, { title: "", date: 0, readiness: 0.33, subjectId: null }],
    [
      "quiz",
      { readiness: 1.7, date: 9.5 },
      { title: "", date: 10, readiness: 1.7, subjectId: null },
    ],
    ["idea", { text: "想法", createdAt: 4.5 }, { text: "想法", createdAt: 5 }],
    ["term", { name: "秋季", startDate: 20250901 }, { name: "秋季", startDate: "", endDate: "" }],
    [
      "slot",
      { weekday: 9.9, start: -1.5, end: 600.9 },
      { termId: "", subjectId: null, title: "", weekday: 9, start: -1, end: 600, location: "" },
    ],
    ["settings", null, { goal: 240, bedtime: 1410, wake: 450 }],
    ["settings", { goal: 90.5, wake: "7" }, { goal: 91, bedtime: 1410, wake: 450 }],
  ] as const)("%s %j", (kind, input, expected) => {
    const result = recordNormalizers[kind](input);
    expect(result).toEqual(expected);
    // Members come in the table's order.
    expect(Object.keys(result)).toEqual(Object.keys(expected));
  });
});

describe("canonical text", () => {
  test.each([
    [null, "null"],
    [-0, "0"],
    [0.35, "0.35"],
    [1e21, "1e+21"],
    [12, "12"],
    ['a"\\\n\u0001\u2028é', '"a\\"\\\\\\n\\u0001\u2028é"'],
    [{ b: 1, a: [true, false], c: undefined }, '{"a":[true,false],"b":1}'],
    [
      new Map<string, number>([
        ["b", 1],
        ["__proto__", 2],
        ["B", 3],
      ]),
      '{"B":3,"__proto__":2,"b":1}',
    ],
  ])("%j", (value, text) => {
    expect(canonicalJson(value)).toBe(text);
  });

  test("a document lists its members in one fixed order, without whitespace", () => {
    const text = serializeSyncDoc(buildSyncDoc(emptyData(), null, now));
    expect(text).toBe(
      '{"ideas":{},"items":{},"quizzes":{},"schema":1,"sessions":{},' +
        `"settings":{"data":{"bedtime":1410,"goal":240,"wake":450},"deleted":false,"updatedAt":${now}},` +
        '"slots":{},"subjects":{},"terms":{}}',
    );
  });

  test("sameJson ignores member order", () => {
    expect(sameJson({ a: 1, b: 2 }, { b: 2, a: 1 })).toBe(true);
    expect(sameJson({ a: 1 }, { a: 1.5 })).toBe(false);
  });
});

describe("parseSyncDoc", () => {
  test("keeps the text's order for every id, prototype names and digits included", () => {
    const parsed = parseSyncDoc(
      '{"ideas":{"z":{"updatedAt":1,"data":{"text":"z"}},"__proto__":{"updatedAt":2,"data":{}},' +
        '"constructor":{"updatedAt":3,"data":{}},"10":{"updatedAt":4,"data":{}},"9":{"updatedAt":5,"data":{}}}}',
    );
    expect([...parsed.ideas.keys()]).toEqual(["z", "__proto__", "constructor", "10", "9"]);
    const items = toPlannerData(
      parseSyncDoc(
        '{"items":{"z":{"updatedAt":1,"data":{}},"__proto__":{"updatedAt":2,"data":{}},"10":{"updatedAt":4,"data":{}}}}',
      ),
      emptyData().settings,
    ).items;
    expect(items.map((i) => i.id)).toEqual(["z", "__proto__", "10"]);
    expect(Object.getPrototypeOf(items[1])).toBe(Object.prototype);
    expect(serializeSyncDoc(parsed)).toContain(
      '"10":{"data":{"createdAt":0,"text":""},"deleted":false,"updatedAt":4}',
    );
  });

  test("entries: skipped, tombstones and live ones", () => {
    const parsed = parseSyncDoc(
      doc({
        items: {
          skipped: null,
          alsoSkipped: [1],
          gone: { updatedAt: 5, deleted: 1, data: { title: "x" } },
          noData: { updatedAt: 6, data: 0 },
          defaults: { updatedAt: "7", data: "text" },
          kept: { updatedAt: 8, deleted: false, data: { title: "t", extra: true } },
        },
        subjects: [1, 2],
        quizzes: "x",
        schema: 1,
      }),
    );
    expect(parsed.schema).toBe(1);
    expect([...parsed.items.entries()]).toEqual([
      ["gone", { updatedAt: 5, deleted: true }],
      ["noData", { updatedAt: 6, deleted: true }],
      ["defaults", live(0, recordNormalizers.item({}))],
      ["kept", live(8, recordNormalizers.item({ title: "t" }))],
    ]);
    expect(parsed.subjects.size).toBe(0);
    expect(parsed.quizzes.size).toBe(0);
  });

  test.each([
    [
      '{"settings":{"updatedAt":3,"deleted":true,"data":{"goal":60}}}',
      live(3, { goal: 60, bedtime: 1410, wake: 450 }),
    ],
    ['{"settings":{"updatedAt":3,"deleted":false}}', null],
    ['{"settings":[{"data":{}}]}', null],
    ["null", null],
    ["42", null],
  ])("settings of %s", (text, settings) => {
    expect(parseSyncDoc(text).settings).toEqual(settings);
  });

  test("text that is not JSON fails", () => {
    expect(() => parseSyncDoc("{not json")).toThrow(SyntaxError);
  });

  test.each(['{"schema":2}', '{"schema":"1"}', '{"schema":null}'])(
    "a schema other than 1 fails: %s",
    (text) => {
      expect(() => parseSyncDoc(text)).toThrow(NewerSchemaError);
    },
  );
});

describe("buildSyncDoc", () => {
  const subject = { id: "s1", name: "数学", color: "#FF9F0A", kind: "course" as const, order: 0 };
  const quiz = { id: "q1", title: "小测", date: 5, readiness: 0.331, subjectId: null };
  const base = buildSyncDoc(plannerWith({ subjects: [subject], quizzes: [quiz] }), null, 100);

  test("without a base every record and the settings are stamped now, with no tombstones", () => {
    const built = buildSyncDoc(plannerWith({ subjects: [subject] }), null, now);
    expect(built.subjects.get("s1")).toEqual(live(now, recordNormalizers.subject(subject)));
    expect(built.settings?.updatedAt).toBe(now);
  });

  test("unchanged records keep the base's stamp; real changes are stamped now", () => {
    const built = buildSyncDoc(
      // A readiness change that normalisation rounds away is no change.
      plannerWith({
        subjects: [{ ...subject, name: "高数" }],
        quizzes: [{ ...quiz, readiness: 0.334 }],
      }),
      base,
      now,
    );
    expect(built.quizzes.get("q1")?.updatedAt).toBe(100);
    expect(built.subjects.get("s1")).toEqual(
      live(now, { ...recordNormalizers.subject(subject), name: "高数" }),
    );
    expect(built.settings?.updatedAt).toBe(100);
  });

  test("deletions become tombstones stamped now; old tombstones keep their stamp; a re-created id is live", () => {
    const first = buildSyncDoc(plannerWith({ quizzes: [quiz] }), base, 200);
    expect(first.subjects.get("s1")).toEqual({ updatedAt: 200, deleted: true });
    const second = buildSyncDoc(plannerWith({ quizzes: [quiz] }), first, now);
    expect(second.subjects.get("s1")).toEqual({ updatedAt: 200, deleted: true });
    const third = buildSyncDoc(plannerWith({ subjects: [subject] }), second, now + 1);
    expect(third.subjects.get("s1")).toEqual(live(now + 1, recordNormalizers.subject(subject)));
    // The planner's ids first, then the base-only ones.
    expect([...third.quizzes.keys()]).toEqual(["q1"]);
    expect(third.quizzes.get("q1")).toEqual({ updatedAt: now + 1, deleted: true });
  });

  test("a change stamps above the base entry it replaces, whatever the clock says", () => {
    const ahead = buildSyncDoc(plannerWith({ subjects: [subject], quizzes: [quiz] }), null, now);
    const built = buildSyncDoc(
      plannerWith({
        subjects: [{ ...subject, name: "高数" }],
        settings: { ...emptyData().settings, goal: 1 },
      }),
      ahead,
      now - 3_600_000,
    );
    expect(built.subjects.get("s1")?.updatedAt).toBe(now + 1);
    expect(built.quizzes.get("q1")).toEqual({ updatedAt: now + 1, deleted: true });
    expect(built.settings?.updatedAt).toBe(now + 1);
  });

  test("a repeated id takes the later record", () => {
    const built = buildSyncDoc(
      plannerWith({ subjects: [subject, { ...subject, name: "后" }] }),
      null,
      now,
    );
    expect(built.subjects.get("s1")?.data?.name).toBe("后");
  });
});

describe("mergeSyncDocs", () => {
  const data = { text: "a", createdAt: 1 };
  const other = { text: "b", createdAt: 2 };

  function ideas(entries: [string, SyncEntry<{ text: string; createdAt: number }>][]): SyncDoc {
    const built = buildSyncDoc(emptyData(), null, 0);
    return { ...built, ideas: new Map(entries) };
  }

  test.each([
    ["equal stamps go to the remote side", live(5, data), live(5, other), live(5, other)],
    [
      "a remote tombstone beats an equal live entry",
      live(5, data),
      { updatedAt: 5, deleted: true },
      { updatedAt: 5, deleted: true },
    ],
    ["a newer local entry wins", live(6, data), live(5, other), live(6, data)],
    [
      "a newer remote tombstone wins",
      live(5, data),
      { updatedAt: 6, deleted: true },
      { updatedAt: 6, deleted: true },
    ],
  ] as const)("%s", (_name, local, remote, winner) => {
    // A clock near the stamps keeps the tombstones from expiring.
    const merged = mergeSyncDocs(ideas([["x", local]]), ideas([["x", remote]]), 10);
    expect(merged.ideas.get("x")).toEqual(winner);
  });

  test("a record equal to the remote one keeps the remote stamp, whichever is newer", () => {
    const merged = mergeSyncDocs(ideas([["x", live(9, data)]]), ideas([["x", live(5, data)]]), 10);
    expect(merged.ideas.get("x")).toEqual(live(5, data));
  });

  test("stamps more than a day ahead: live ones read as now, tombstones not at all", () => {
    const limit = now + futureStampLimitMs;
    const { doc: bounded, count } = boundFutureStamps(
      ideas([
        ["edge", live(limit, data)],
        ["far", live(8.64e15, data)],
        ["gone", { updatedAt: limit + 1, deleted: true }],
        ["old", { updatedAt: 1, deleted: true }],
      ]),
      now,
    );
    expect(count).toBe(2);
    expect([...bounded.ideas]).toEqual([
      ["edge", live(limit, data)],
      ["far", live(now, data)],
      ["old", { updatedAt: 1, deleted: true }],
    ]);
  });

  test("remote ids first in remote order, then local-only ids in local order", () => {
    const merged = mergeSyncDocs(
      ideas([
        ["l2", live(1, data)],
        ["r2", live(1, data)],
        ["l1", live(1, data)],
      ]),
      ideas([
        ["r1", live(1, other)],
        ["r2", live(1, other)],
      ]),
      now,
    );
    expect([...merged.ideas.keys()]).toEqual(["r1", "r2", "l2", "l1"]);
  });

  test("a tombstone stamped exactly at the cutoff stays; one a millisecond older goes", () => {
    const cutoff = now - tombstoneLifetimeMs;
    const merged = mergeSyncDocs(
      ideas([
        ["edge", { updatedAt: cutoff, deleted: true }],
        ["liveOld", live(1, data)],
      ]),
      ideas([["older", { updatedAt: cutoff - 1, deleted: true }]]),
      now,
    );
    expect([...merged.ideas.keys()]).toEqual(["edge", "liveOld"]);
  });

  test("settings: the newer side, either side when the other has none", () => {
    const a = buildSyncDoc(plannerWith({ settings: { goal: 60, bedtime: 1, wake: 2 } }), null, 10);
    const b = parseSyncDoc(serializeSyncDoc(buildSyncDoc(emptyData(), null, 20)));
    expect(mergeSyncDocs(a, b, now).settings?.data?.goal).toBe(240);
    expect(mergeSyncDocs(a, { ...b, settings: null }, now).settings?.data?.goal).toBe(60);
    expect(
      mergeSyncDocs({ ...a, settings: null }, { ...b, settings: null }, now).settings,
    ).toBeNull();
  });
});

describe("round trip and content", () => {
  test("a planner document survives the text, in normalised form and id order", () => {
    const planner = sampleData(Date.parse("2025-03-10T12:00:00+01:00"));
    planner.subjects[0] = { ...planner.subjects[0], color: "#5e5ce6" };
    const text = serializeSyncDoc(buildSyncDoc(planner, null, now));
    const back = toPlannerData(parseSyncDoc(text), emptyData().settings);
    const byId = <T extends { id: string }>(list: T[]) =>
      [...list].sort((a, b) => (a.id < b.id ? -1 : 1));
    expect(back.subjects).toEqual(
      byId(planner.subjects).map((s) => ({ ...s, color: s.color.toUpperCase() })),
    );
    expect(back.items).toEqual(byId(planner.items));
    expect(back.sessions).toEqual(byId(planner.sessions));
    expect(back.quizzes).toEqual(byId(planner.quizzes));
    expect(back.ideas).toEqual(ideasNewestFirst(planner.ideas));
    expect(back.settings).toEqual(planner.settings);
    expect(serializeSyncDoc(parseSyncDoc(text))).toBe(text);
  });

  test("toPlannerData gives ideas newest first, ties by id, whatever the map's order", () => {
    const text = doc({
      ideas: {
        a: { updatedAt: 1, data: { text: "old", createdAt: 1 } },
        c: { updatedAt: 1, data: { text: "new c", createdAt: 5 } },
        b: { updatedAt: 1, data: { text: "new b", createdAt: 5 } },
      },
    });
    const ideas = toPlannerData(parseSyncDoc(text), emptyData().settings).ideas;
    expect(ideas.map((i) => i.id)).toEqual(["b", "c", "a"]);
  });

  test("toPlannerData takes the fallback settings when the document has none", () => {
    const fallback = { goal: 30, bedtime: 0, wake: 0 };
    expect(toPlannerData(parseSyncDoc("{}"), fallback).settings).toEqual(fallback);
  });

  test.each([
    [
      '{"sessions":{"a":{"updatedAt":1,"data":{}}},"slots":{"b":{"updatedAt":1,"data":{}}},"settings":{"data":{}}}',
      false,
    ],
    ['{"items":{"a":{"updatedAt":1,"deleted":true}},"ideas":{"b":{"updatedAt":1}}}', false],
    ["{}", false],
    ['{"terms":{"t":{"updatedAt":1,"data":{}}}}', true],
    ['{"ideas":{"i":{"updatedAt":1,"data":{"text":""}}}}', true],
  ])("hasContent(%s) is %s", (text, expected) => {
    expect(hasContent(parseSyncDoc(text))).toBe(expected);
  });
});
