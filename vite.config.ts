import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The page is built from web/ into build/page (CMake passes its own --outDir).
export default defineConfig({
  root: "web",
  base: "./",
  plugins: [react()],
  build: {
    outDir: "../build/page",
    emptyOutDir: true,
    target: "es2022",
    // The host compresses and embeds every file itself.
    reportCompressedSize: false,
  },
});
