// Planner fixtures and steps that several end-to-end tests share.
import { execFile } from "node:child_process";
import path from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

/** A planner document with nothing in it and the default settings; `parts` replace whole fields. */
export function emptyPlannerDocument(parts = {}) {
  return {
    version: 1,
    subjects: [],
    items: [],
    sessions: [],
    quizzes: [],
    ideas: [],
    terms: [],
    slots: [],
    settings: { goal: 240, bedtime: 1410, wake: 450 },
    ...parts,
  };
}

/** The course the focus tests plan for. */
export const englishSubject = {
  id: "en",
  name: "英语",
  color: "#FF9F0A",
  kind: "course",
  order: 0,
};

/** A planned item, half an hour of everyday life unless `parts` say otherwise. */
export function plannedItem(id, title, start, parts = {}) {
  return {
    id,
    title,
    note: "",
    start,
    duration: 30,
    kind: "life",
    done: false,
    subjectId: null,
    ...parts,
  };
}

/**
 * A planner with the English course and one focus item on it, "背单词 Unit 3", from `start`
 * for `duration` minutes (10 unless told).
 */
export function englishFocusDocument(start, { id = "abc", duration = 10 } = {}) {
  return emptyPlannerDocument({
    subjects: [englishSubject],
    items: [plannedItem(id, "背单词 Unit 3", start, { duration, kind: "focus", subjectId: "en" })],
  });
}

/** Eight plans a day for `years` school years, every second one a focus block done. */
export function schoolYearsDocument(years) {
  const day = 86_400_000;
  const first = Date.UTC(2022, 8, 5);
  const subjects = [
    "高等数学",
    "线性代数",
    "英语",
    "AI 导论",
    "物理",
    "程序设计",
    "概率论",
    "吉他",
  ].map((name, order) => ({
    id: `subject-${order}`,
    name,
    color: "#5E5CE6",
    kind: "course",
    order,
  }));
  const items = [];
  const sessions = [];
  for (let d = 0; d < years * 365; d++) {
    for (let n = 0; n < 8; n++) {
      const start = first + d * day + (8 + n) * 3_600_000;
      const focus = n % 2 === 0;
      const item = {
        id: `00000000-0000-4000-8000-${(d * 8 + n).toString(16).padStart(12, "0")}`,
        title: `${subjects[n].name}：第 ${d % 30} 章习题`,
        note: n % 3 === 0 ? "带上笔记本和错题本" : "",
        start,
        duration: 45,
        kind: focus ? "focus" : "life",
        done: focus,
        subjectId: focus ? subjects[n].id : null,
      };
      items.push(item);
      if (focus) {
        sessions.push({
          id: `10000000-0000-4000-8000-${(d * 8 + n).toString(16).padStart(12, "0")}`,
          title: item.title,
          start,
          end: start + 45 * 60_000,
          subjectId: item.subjectId,
          itemId: item.id,
        });
      }
    }
  }
  return {
    version: 1,
    subjects,
    items,
    sessions,
    quizzes: [],
    ideas: [],
    terms: [],
    slots: [],
    settings: { goal: 240, bedtime: 1410, wake: 450 },
  };
}

/** The planner document as the page has stored it in its local storage. */
export const storedDocument = (page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem("tavrel.data.v1")));

/** An element's text content with its runs of white space made single spaces. */
export const text = (locator) =>
  locator.evaluate((el) => el.textContent.replace(/\s+/g, " ").trim());

/** What the page's one live region says now. */
export const spoken = (page) => page.locator('.sr-only[role="status"]').textContent();

/** Opens the page with its clock pinned at `time` and waits for the Today page's dial. */
export async function openToday(harness, time, options = {}) {
  // A pinned clock keeps the sample set and every text stable; timers stay real.
  const view = await harness.openPage({ clock: { time, fixed: true }, ...options });
  await view.page.locator(".today .dial svg").waitFor();
  return view;
}

/**
 * Builds a copy of the page into the build folder's NAME folder, with the
 * GitHub API base it reads at build time pointed at `githubApi`. Resolves to
 * that folder.
 */
export async function buildPageCopy(name, githubApi) {
  const outDir = path.join(process.env.TAVREL_BUILD_DIR || path.resolve("build"), name);
  await run("npx", ["vite", "build", "--logLevel", "warn", "--outDir", outDir, "--emptyOutDir"], {
    env: { ...process.env, VITE_TAVREL_GITHUB_API: githubApi },
  });
  return outDir;
}

/**
 * In the host window: puts `doc` in place with the launch mode chosen, reloads, starts the
 * focus item whose now-card button reads `startText` and waits until the launch mode can be
 * entered (bundle.json read). The caller clicks ".picker-go".
 */
export async function openLaunchPicker(host, doc, startText) {
  await host.storeKey("tavrel.data.v1", JSON.stringify(doc));
  await host.storeKey("tavrel.focusMode", "launch");
  await reloadHostPage(host);
  await host.waitFor(
    (label) => {
      const start = [...document.querySelectorAll(".now-card button")].find((b) =>
        b.textContent.includes(label),
      );
      /** @type {HTMLElement | undefined} */ (start)?.click();
      return Boolean(start);
    },
    { args: [startText], what: "the start button" },
  );
  await host.waitFor(
    () => {
      const go = /** @type {HTMLButtonElement | null} */ (document.querySelector(".picker-go"));
      return go && !go.disabled && go.textContent.includes("进入发射台");
    },
    { what: "the launch mode to become available" },
  );
}

/** Reloads the host window's page and waits until the new one has rendered. */
export async function reloadHostPage(host) {
  // The old page is marked, so that its last render never passes for the new one's.
  await host.execute(() => {
    window.beforeReload = true;
    location.reload();
  });
  await host.waitFor(
    () =>
      !window.beforeReload &&
      document.readyState === "complete" &&
      document.getElementById("root")?.childElementCount > 0,
    { what: "the reloaded page to render" },
  );
}
