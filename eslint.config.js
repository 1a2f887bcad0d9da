import { readdirSync } from "node:fs";
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import { createNodeResolver, importX } from "eslint-plugin-import-x";
import globals from "globals";

// The page's layers, lowest first. An arrow points downwards, with one exception: the shell may
// read the platform flags (ui/platform.ts), which themselves import nothing.
//   planner/    the document, its storage and the small helpers every layer uses (errorText,
//               createStore); imports nothing outside itself, and is used through its index
//   shell/      the page side of the host bridge; only the platform flags (ui/platform.ts)
//               besides itself
//   ui/         shared components, the page's context and its platform flags; the planner only
//   sync/       the GitHub sync: the planner, the shell and the platform flags
//   focus/      the focus overlay (session/, and the two modes flight/ and launch/): the planner,
//               the shell and ui/; outside it, only its two entries are used (focus/index.ts, the
//               launch content's status for the update panel, and session/FocusSession.tsx, the
//               overlay, loaded on demand)
//   assistant/  the assistant panel: the planner, the shell, sync/ and ui/
//   views/      one folder per screen or sheet (views/update holds the app's self-update); any
//               layer above, and another view only through its public entry, views/NAME/index.ts
//               (and views/update/panel.ts)
//   web/*.tsx   the app shell (App, main, announcements): everything, through the same entries
// Test files keep the same rules.
const views = readdirSync("web/views", { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);
// The update view has a second entry, panel.ts: the settings load its panel with the Week page,
// while the app shell's entry, index.ts, is in the first script.
const viewEntries = ["web/views/{*/index,update/panel}.ts"];
const focusEntries = ["web/focus/{index.ts,session/FocusSession.tsx}"];
// Tests of any layer may use the shared test helpers (web/testing/); a rule further down keeps
// them out of the product.
const only = (folder, allowed, message) => ({
  target: `web/${folder}`,
  from: "web",
  except: [folder, ...allowed, "testing"],
  message,
});
const layerZones = [
  only("planner", [], "The planner imports nothing outside its folder."),
  only("shell", ["ui/platform.ts"], "The shell's modules stand below every other layer."),
  only("ui", ["planner"], "Shared components never import a feature or a view."),
  only("sync", ["planner", "shell", "ui/platform.ts"], "Sync stands below the views."),
  only(
    "focus",
    ["planner", "shell", "ui"],
    "The focus overlay never imports sync, the assistant or a view.",
  ),
  only(
    "assistant",
    ["planner", "shell", "sync", "ui"],
    "The assistant never imports focus or a view.",
  ),
  {
    target: "web/views",
    from: ["web/*.ts", "web/*.tsx"],
    message: "Views never import the app shell.",
  },
  ...views.map((view) => ({
    target: `web/views/${view}`,
    from: `web/views/!(${view})/**`,
    except: viewEntries,
    message:
      "Another view is used through its public entry, views/NAME/index.ts (or views/update/panel.ts).",
  })),
  {
    target: ["web/*.{ts,tsx}"],
    from: "web/views/**",
    except: viewEntries,
    message: "A view is used through its public entry, views/NAME/index.ts.",
  },
  {
    target: ["web/*.{ts,tsx}", "web/!(planner)/**"],
    from: "web/planner/**",
    except: ["web/planner/index.{ts,tsx}"],
    message: "The planner is used through its index, web/planner/index.ts.",
  },
  {
    target: ["web/*.{ts,tsx}", "web/!(focus)/**"],
    from: "web/focus/**",
    except: focusEntries,
    message: "Outside the focus overlay only focus/index.ts and session/FocusSession.tsx are used.",
  },
];

export default tseslint.config(
  { ignores: ["build/**", "node_modules/**", "web/focus/flight/coast-data.ts"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["web/**/*.{ts,tsx}", "bench/**/*.ts"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": [
        "error",
        { argsIgnorePattern: "^_", varsIgnorePattern: "^_" },
      ],
    },
  },
  {
    files: ["web/**/*.{ts,tsx}"],
    plugins: { "import-x": importX },
    settings: {
      "import-x/extensions": [".ts", ".tsx", ".js"],
      "import-x/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
      "import-x/resolver-next": [
        createNodeResolver({ extensions: [".ts", ".tsx", ".js", ".json"] }),
      ],
    },
    rules: {
      // Type-only imports count too: a circle of types still ties the two modules together.
      "import-x/no-cycle": ["error", { ignoreExternal: true, includeTypes: true }],
      "import-x/no-restricted-paths": [
        "error",
        { basePath: import.meta.dirname, zones: layerZones },
      ],
    },
  },
  {
    // Stored keys are named once, in the key table of planner/storage.ts.
    files: ["web/**/*.{ts,tsx}"],
    ignores: ["web/planner/storage.ts", "web/**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": [
        "error",
        {
          selector: "Literal[value=/^tavrel\\./], TemplateElement[value.raw=/^tavrel\\./]",
          message: "Name a stored key through storageKeys (web/planner/storage.ts).",
        },
      ],
    },
  },
  {
    // The shared test helpers stay out of the product: only tests import them.
    files: ["web/**/*.{ts,tsx}"],
    ignores: [
      "web/**/*.test.{ts,tsx}",
      "web/**/test-*.{ts,tsx}",
      "web/test-setup.ts",
      "web/testing/**",
    ],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            { group: ["**/testing", "**/testing/*"], message: "web/testing is for tests." },
          ],
        },
      ],
    },
  },
  {
    files: ["tests/**/*.{js,mjs}", "scripts/**/*.{js,mjs}", "bench/**/*.{js,mjs}"],
    languageOptions: { globals: { ...globals.node } },
  },
  {
    // The built-in launch page: plain browser modules, served as they are.
    files: ["launch-content/**/*.js"],
    languageOptions: { sourceType: "module", globals: { ...globals.browser } },
    rules: { "no-var": "error", "prefer-const": "error" },
  },
  {
    // Functions handed to page.evaluate (or a host session's execute) run in the browser.
    files: ["tests/e2e/**/*.{js,mjs}", "bench/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
