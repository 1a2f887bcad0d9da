import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Calendar code must be tested in a zone with daylight saving.
process.env.TZ = "Europe/Berlin";

export default defineConfig({
  plugins: [react()],
  test: {
    root: ".",
    include: ["web/**/*.test.{ts,tsx}"],
    environment: "jsdom",
    globals: true,
    setupFiles: ["web/test-setup.ts"],
    benchmark: { include: ["bench/**/*.bench.ts"] },
  },
});
