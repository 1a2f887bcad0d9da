#!/usr/bin/env bash
# One change's commit in the real host's web view on documents of 1, 4 and 16
# school years (bench/store.mjs), under a virtual display and a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- node bench/store.mjs
