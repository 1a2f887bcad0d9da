#!/usr/bin/env bash
# Start-up time, memory and idle CPU of the host against chromium --app
# (bench/startup.mjs), under a virtual display, a private session bus and an
# unlocked keyring, as on a desktop (chromium keeps its cookie key there and
# would otherwise prompt). The runs switch between the C, US English and
# Chinese locales; those missing here are generated first.
set -euo pipefail
cd "$(dirname "$0")/.."
export NO_AT_BRIDGE=1

for locale in en_US zh_CN; do
  if ! locale -a 2>/dev/null | grep -qix "$locale.utf-\?8"; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "startup.sh: generating the locale $locale.UTF-8"
    $sudo localedef -i "$locale" -c -f UTF-8 -A /usr/share/locale/locale.alias "$locale.UTF-8"
  fi
done

exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- bash -c '
  keyring_display="$DISPLAY"
  unset DISPLAY
  eval "$(printf %s tavrel-bench | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL SSH_AUTH_SOCK
  export DISPLAY="$keyring_display"
  exec node bench/startup.mjs
'
