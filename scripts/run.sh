#!/usr/bin/env bash
# Runs Lexomira from the build folder: the window when a display is present, otherwise the headless count
# (lexomira-count) with the same arguments, by default over the bundled Samples.
set -euo pipefail
build="${LEXOMIRA_BUILD_DIR:-$(dirname "$0")/../build}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$build/lexomira" "$@"
fi
exec "$build/lexomira-count" "$@"
