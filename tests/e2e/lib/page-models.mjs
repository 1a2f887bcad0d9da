// Page models: the planner's screens as the end-to-end tests reach them, so
// that a change to the tab bar or a page's landmarks is one edit here.
//
//   const planner = new PlannerPage(view.page);   // Chromium (Playwright)
//   await planner.goToStats();
//   const shell = new HostPlanner(host);          // the host window (WebDriver)
//   await shell.goToIdeas();

/** The planner in a Playwright page. */
export class PlannerPage {
  constructor(page) {
    this.page = page;
  }

  /** Clicks a tab of the top bar. */
  async tab(name) {
    await this.page.getByRole("navigation", { name: "视图" }).getByRole("button", { name }).click();
  }

  async goToWeek() {
    await this.tab("本周");
    await this.page.locator(".wk .wk-grid").waitFor();
  }

  /** The week page's statistics and settings tiles. */
  async goToStats() {
    await this.goToWeek();
    await this.page.getByRole("tab", { name: "统计与设置" }).click();
    await this.page.locator(".stats .tiles").waitFor();
  }

  async goToIdeas() {
    await this.tab("想法");
    await this.page.locator(".page-title", { hasText: "想法" }).waitFor();
  }
}

/** The planner in the host window, driven through page functions. */
export class HostPlanner {
  constructor(host) {
    this.host = host;
  }

  /** Clicks the first element matching `selector` whose text is `label`, once there is one. */
  async click(selector, label) {
    await this.host.waitFor(
      (sel, text) => {
        const target = [...document.querySelectorAll(sel)].find((e) => e.textContent === text);
        target?.click();
        return Boolean(target);
      },
      { args: [selector, label], what: label },
    );
  }

  async goToWeek() {
    await this.click(".tabs button", "本周");
    await this.host.waitFor(() => document.querySelector(".page-head .segmented"), {
      what: "the week page",
    });
  }

  /** The week page's statistics and settings tiles. */
  async goToStats() {
    await this.goToWeek();
    await this.click("[role=tab]", "统计与设置");
    await this.host.waitFor(() => document.querySelector(".stats .tiles"), {
      what: "the statistics tiles",
    });
  }

  async goToIdeas() {
    await this.host.waitForPage();
    await this.click(".tabs button", "想法");
    await this.host.waitFor(() => document.querySelector(".capture textarea") !== null, {
      what: "the ideas field",
    });
  }
}
