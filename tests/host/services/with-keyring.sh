#!/usr/bin/env bash
# Runs a command with its own session bus and an unlocked gnome-keyring in a
# fresh home folder. The daemon starts without DISPLAY, so it never prompts.
set -euo pipefail
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run" TAVREL_TEST_HOME="$home"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
exec dbus-run-session -- bash -c '
  unset DISPLAY
  eval "$(printf %s tavrel-test | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  "$@"
' keyring "$@"
