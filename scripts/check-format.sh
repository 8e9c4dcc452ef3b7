#!/usr/bin/env bash
# Fails when a C or C++ file of the repository differs from what .clang-format makes of it,
# and lists those files; `clang-format -i <file>` fixes one.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || exit 0
if report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "check-format: ${#files[@]} files formatted"
  exit 0
fi
grep 'error: code should be clang-formatted' <<<"$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted: /' >&2
echo "check-format: run clang-format -i on the files above" >&2
exit 1
