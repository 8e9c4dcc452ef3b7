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
tests/harness/run-in-harness.sh -- \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "$@"
