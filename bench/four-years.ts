// A planner document of four school years, the same on every run: eight terms of 19 weeks
// with 16 weekly lessons each, ~3,000 items and 8,000 sessions. Used by the planner core
// benchmark and, through Vite's module runner, by the start-up benchmark.
import {
  emptyData,
  itemEnd,
  type Item,
  type PlannerData,
  type Session,
  type Slot,
  type Subject,
  type Term,
} from "../web/planner/data";
import { reconcileLessons } from "../web/planner/lessons";
import { addDays, atMinuteOfDay, minuteMs, startOfDay } from "../web/planner/time";

// A small deterministic generator, so every run measures the same document.
function random(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

let counter = 0;
const id = () => `00000000-0000-4000-8000-${(counter++).toString(16).padStart(12, "0")}`;
const dateText = (t: number) => {
  const d = new Date(t);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`;
};

/** Four school years: eight terms of 19 weeks, 16 weekly lessons each, ~3,000 items, 8,000 sessions. */
export function fourYears(): PlannerData {
  const rnd = random(7);
  const data = emptyData();
  const names = ["高等数学", "线性代数", "英语", "AI 导论", "物理", "程序设计", "概率论", "吉他"];
  data.subjects = names.map((name, order): Subject => ({
    id: id(),
    name,
    color: "#5E5CE6",
    kind: name === "吉他" ? "hobby" : "course",
    order,
  }));
  const courseIds = data.subjects.slice(0, 7).map((s) => s.id);

  const first = new Date(2022, 8, 5).getTime(); // a Monday in September
  for (let year = 0; year < 4; year++) {
    for (const [weeksIn, name] of [
      [0, "秋季"],
      [22, "春季"],
    ] as const) {
      const start = addDays(first, year * 52 * 7 + weeksIn * 7);
      const term: Term = {
        id: id(),
        name: `${2022 + year} ${name}`,
        startDate: dateText(start),
        endDate: dateText(addDays(start, 19 * 7 - 3)),
      };
      data.terms.push(term);
      for (let k = 0; k < 16; k++) {
        const slot: Slot = {
          id: id(),
          termId: term.id,
          subjectId: courseIds[k % courseIds.length],
          title: k % 5 === 0 ? "习题课" : "",
          weekday: (k % 5) + 1,
          start: 8 * 60 + Math.floor(k / 5) * 110,
          end: 8 * 60 + Math.floor(k / 5) * 110 + 95,
          location: `A${100 + k}`,
        };
        data.slots.push(slot);
      }
    }
  }

  // Own items: focus blocks and errands spread over the four years.
  const own: Item[] = [];
  const span = 4 * 365;
  for (let i = 0; i < 700; i++) {
    const day = addDays(startOfDay(first), Math.floor(rnd() * span));
    own.push({
      id: id(),
      title: `计划 ${i}`,
      note: i % 3 === 0 ? "带上笔记本" : "",
      start: atMinuteOfDay(day, 600 + Math.floor(rnd() * 16) * 30),
      duration: 25 + Math.floor(rnd() * 4) * 15,
      kind: i % 6 === 0 ? "life" : "focus",
      done: false,
      subjectId: i % 6 === 0 ? null : data.subjects[i % 8].id,
    });
  }
  const withLessons = reconcileLessons({ ...data, items: own });

  // Sessions: each focus item done with its planned session, the rest free sessions.
  const sessions: Session[] = [];
  const items = withLessons.items.map((item) => {
    if (item.kind !== "focus") return item;
    sessions.push({
      id: id(),
      title: item.title,
      start: item.start,
      end: itemEnd(item),
      subjectId: item.subjectId,
      itemId: item.id,
    });
    return { ...item, done: true };
  });
  while (sessions.length < 8000) {
    const start = atMinuteOfDay(
      addDays(first, Math.floor(rnd() * span)),
      420 + Math.floor(rnd() * 840),
    );
    sessions.push({
      id: id(),
      title: "专注",
      start,
      end: start + (20 + Math.floor(rnd() * 60)) * minuteMs,
      subjectId: data.subjects[Math.floor(rnd() * 8)].id,
      itemId: null,
    });
  }
  return { ...withLessons, items, sessions };
}
