#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program: on the current display, or in a
# private headless desktop (Xvfb, window manager, sound server) when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
program="${BUILD_DIR:-build}/bin/vidorra"
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$program" "$@"
fi
echo "No display found: starting in a headless desktop (Xvfb)."
exec tests/harness/run-in-harness.sh --one-desktop -- "$program" "$@"
