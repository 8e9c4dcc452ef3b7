#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite inside the private desktop
# (Xvfb, openbox, compositor, D-Bus, PulseAudio), after checking the formatting and the library
# order. Extra arguments go to ctest (e.g. -R Log).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-format.sh
bash scripts/check-order.sh
bash scripts/build.sh
build="${BUILD_DIR:-build}"
jobs=$(( $(nproc) > 2 ? $(nproc) : 2 ))
status=0
tests/harness/run-in-harness.sh -- \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  # The failures again, last: a long run's output may be cut in its middle where it is shown.
  log="$build/Testing/Temporary/LastTest.log"
  echo "=== What failed (from $log) ==="
  [ -f "$log" ] && awk '/^FAIL!  :/ { n = 70 } n > 0 { print; n-- }' "$log" | cut -c1-300 | head -250
fi
exit "$status"
