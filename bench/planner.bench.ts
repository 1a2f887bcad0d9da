// Planner core on a document of four school years: loading, one action's commit, the lesson
// reconcile after a timetable change, and the sample set. Run with `npm run bench`.
import { bench, describe } from "vitest";
import { loadData, plannerStorageKey, sampleData, type PlannerData } from "../web/planner/data";
import { reconcileLessons } from "../web/planner/lessons";
import { fourYears } from "./four-years";

const doc = fourYears();
const text = JSON.stringify(doc);
localStorage.setItem(plannerStorageKey, text);
const store = await import("../web/planner/store");
store.startPlanner();
const { plannerActions, getData } = store;

const lessons = doc.items.filter((i) => i.kind === "lesson").length;
console.log(
  `document: ${doc.items.length} items (${lessons} lessons), ${doc.sessions.length} sessions, ` +
    `${doc.terms.length} terms, ${doc.slots.length} slots, ${(text.length / 1e6).toFixed(2)} M characters`,
);

const focusId = doc.items.find((i) => i.kind === "focus")?.id ?? "";
const lastTerm = doc.terms[doc.terms.length - 1].id;
const termSlots = doc.slots.filter((s) => s.termId === lastTerm);
// The timetable change: one lesson of the last term moves an hour later.
const movedSlots = termSlots.map((s, i) =>
  i === 0 ? { ...s, start: s.start + 60, end: s.end + 60 } : s,
);
const afterSetSlots: PlannerData = {
  ...doc,
  slots: [...doc.slots.filter((s) => s.termId !== lastTerm), ...movedSlots],
};

describe("planner core, four school years", () => {
  bench("loadData", () => {
    loadData();
  });

  bench("commit of toggleDone", () => {
    plannerActions.toggleDone(focusId);
  });

  bench("reconcileLessons after setSlots", () => {
    reconcileLessons(afterSetSlots);
  });

  let flip = false;
  bench("setSlots action (reconcile and commit)", () => {
    flip = !flip;
    plannerActions.setSlots(lastTerm, flip ? movedSlots : termSlots);
  });

  bench("sampleData", () => {
    sampleData();
  });

  // The two halves of a commit's cost.
  bench("JSON.stringify of the document (part of every commit)", () => {
    JSON.stringify(getData());
  });

  bench("localStorage.setItem of the document text (part of every commit)", () => {
    localStorage.setItem(plannerStorageKey, text);
  });
});
