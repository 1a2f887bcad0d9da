#!/usr/bin/env bash
# Start-up time and memory of the host against chromium --app (bench/startup.mjs),
# under a virtual display and a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/startup.mjs
