#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ file of src/ and fails on any
# finding. It configures a folder of its own (build-lint) where each file compiles alone, and
# builds only the generated files (moc) the sources include. Extra arguments name files or
# patterns to check instead of all of src/ (e.g. src/engine/).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LINT_DIR:-build-lint}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIDORRA_UNITY_BUILD=OFF \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON >/dev/null
# moc alone, target by target: the build's own autogen steps would first build the libraries.
find "$build/src" -name AutogenInfo.json -print0 |
  xargs -0 -P "${JOBS:-$(nproc)}" -I{} cmake -E cmake_autogen {} RelWithDebInfo
runner=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
patterns=("$@")
[ ${#patterns[@]} -gt 0 ] || patterns=("$(pwd)/src/")
log="$build/clang-tidy.log"
start=$(date +%s)
"$runner" -quiet -p "$build" -j "${JOBS:-$(nproc)}" "${patterns[@]}" 2>&1 | sed -r 's/\x1b\[[0-9;]*m//g' >"$log" || true
findings=$(grep -cE '^/.*: (warning|error): ' "$log" || true)
echo "lint: clang-tidy took $(( $(date +%s) - start )) s, $findings findings"
if [ "$findings" -gt 0 ]; then
  grep -E '^/.*: (warning|error): ' "$log" | sort -u
  exit 1
fi
