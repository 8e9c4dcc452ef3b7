#!/usr/bin/env bash
# The ctest entry of a test program some of whose functions run as entries of their own
# (vidorra_add_qtest_part): runs every other function of the program, as Qt Test lists them, so
# that a function added later is run here rather than by no entry at all.
# Usage: RunOtherFunctions.sh <program> <file of the functions run apart, one a line> [Qt Test options...]
set -euo pipefail
program=$1
apart=$2
shift 2
listed=$("$program" -functions) || { echo "$program -functions failed" >&2; exit 1; }
others=()
while read -r line; do
  [[ $line =~ ^([A-Za-z_][A-Za-z0-9_]*)\(\)$ ]] || continue
  grep -qxF "${BASH_REMATCH[1]}" "$apart" || others+=("${BASH_REMATCH[1]}")
done <<<"$listed"
if [ ${#others[@]} -eq 0 ]; then
  # Qt Test given no function runs them all: say so rather than run the parts again.
  echo "every function of $program runs in an entry of its own"
  exit 0
fi
exec "$program" "${others[@]}" "$@"
