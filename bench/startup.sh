#!/usr/bin/env bash
# Start-up time and memory of the host against chromium --app (bench/startup.mjs),
# under a virtual display, a private session bus and an unlocked keyring, as on
# a desktop (chromium keeps its cookie key there and would otherwise prompt).
set -euo pipefail
cd "$(dirname "$0")/.."
export NO_AT_BRIDGE=1
exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  keyring_display="$DISPLAY"
  unset DISPLAY
  eval "$(printf %s tavrel-bench | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  export DISPLAY="$keyring_display"
  exec node bench/startup.mjs
'
