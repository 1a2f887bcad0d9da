// The first window on screens smaller than its configured 1360 × 880: it
// takes the screen's size, and the minimum 960 × 660 gives way only where
// the screen itself is smaller. Each case gets a virtual screen of its own.
import assert from "node:assert/strict";
import { test } from "node:test";
import { startHost } from "../lib/host-harness.mjs";
import { startDisplay } from "../lib/x11.mjs";

const cases = [
  // screen, the window it opens, the smallest it can be made
  { screen: [1280, 720], opens: [0, 0, 1280, 720], smallest: [960, 660] },
  { screen: [800, 600], opens: [0, 0, 800, 600], smallest: [800, 600] },
];

for (const {
  screen: [width, height],
  opens,
  smallest,
} of cases) {
  test(`on a ${width} × ${height} screen the window opens at ${opens[2]} × ${opens[3]}`, async () => {
    const screen = await startDisplay(width, height);
    let host;
    try {
      host = await startHost({ env: { DISPLAY: screen.display } });
      await host.waitForPage();
      const rect = await host.windowRect();
      assert.deepEqual([rect.x, rect.y, rect.width, rect.height], opens);
      const shrunk = await host.setWindowRect({ width: 400, height: 300 });
      assert.deepEqual([shrunk.width, shrunk.height], smallest);
    } finally {
      await host?.close();
      await screen.close();
    }
  });
}
