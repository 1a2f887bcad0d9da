import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";

export default tseslint.config(
  { ignores: ["build/**", "node_modules/**", "web/focus/coast-data.ts"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ["web/**/*.{ts,tsx}", "bench/**/*.ts"],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_", varsIgnorePattern: "^_" }],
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
    // Functions handed to page.evaluate (or a host session's execute) run in the browser.
    files: ["tests/e2e/**/*.{js,mjs}", "bench/**/*.mjs"],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
);
