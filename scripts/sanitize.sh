#!/usr/bin/env bash
# Builds the program and its tests with sanitizers in a folder of their own and runs the tests
# inside the private desktop; any sanitizer report fails the test it came from.
#   scripts/sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer, whole suite
#   scripts/sanitize.sh thread    ThreadSanitizer, the engine, recording, audio, webcam and
#                                 platform tests (the threaded parts)
# Extra arguments go to ctest (e.g. -R Engine). JOBS sets the build's parallel jobs, TEST_JOBS the
# tests'.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-}
shift || true
case "$mode" in
  address) sanitizers=address,undefined; build=${BUILD_DIR:-build-asan}; scale=10 ;;
  thread) sanitizers=thread; build=${BUILD_DIR:-build-tsan}; scale=12 ;;
  *) echo "usage: $0 address|thread [ctest arguments...]" >&2; exit 2 ;;
esac
root=$(pwd)
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
# Sanitized programs run several times slower than plain ones; on a busy two-processor machine
# the engine's tests took up to 9 times (AddressSanitizer) and over 14 times (ThreadSanitizer)
# as long as a plain build's on a quiet one.
cmake -S . -B "$build" -DVIDORRA_SANITIZE="$sanitizers" -DVIDORRA_TEST_TIMEOUT_SCALE="$scale" >/dev/null

jobs=${TEST_JOBS:-$(( $(nproc) > 2 ? $(nproc) : 2 ))}
if [ "$mode" = address ]; then
  cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
  selection=()
  # Leaks are not looked for: Qt, FFmpeg, fontconfig and the GL and sound libraries keep
  # allocations for the process's lifetime on purpose, and the tests end with those alive.
  export ASAN_OPTIONS="detect_leaks=0:halt_on_error=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/sanitize-ubsan.supp"
else
  # The threaded parts' test programs, each built with what it needs (helpers included).
  mapfile -t programs < <(grep -rhoE 'vidorra_add_qtest\([A-Za-z0-9_]+' \
    tests/engine tests/record tests/webcam tests/platform --include=CMakeLists.txt | cut -d'(' -f2 | sort -u)
  cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target "${programs[@]}"
  selection=(-R "^($(IFS='|'; echo "${programs[*]}"))\$")
  # Qt, FFmpeg, PulseAudio and D-Bus are not built with the sanitizer: their own atomics and
  # futexes (Qt's mutexes, reference counts, event queues) are invisible to it, so their memory
  # accesses through intercepted calls (memcpy, free) would race with everything. Only accesses
  # in this program's code are checked; their locks and thread starts and ends still count.
  export TSAN_OPTIONS="ignore_noninstrumented_modules=1:suppressions=$root/scripts/sanitize-thread.supp:second_deadlock_stack=1:history_size=4"
fi
start=$(date +%s)
status=0
tests/harness/run-in-harness.sh -- \
  ctest --test-dir "$build" --output-on-failure --parallel "$jobs" "${selection[@]}" "$@" || status=$?
echo "sanitize $mode: $(( $(date +%s) - start )) s of tests, ctest exit status $status"
exit "$status"
