#!/usr/bin/env bash
# Tells how long each test program and its slowest test function took, from the XML logs that a
# build configured with -DVIDORRA_TEST_LOG_DIR=<folder> writes there when ctest runs it. Each line:
# the program's seconds, its ctest TIMEOUT, the slowest function's seconds and its name, slowest
# program first; a program whose log has no end (ended from outside) is marked "unfinished".
# The limits in the tests' CMakeLists stay at least twice these times measured on two busy
# processors, e.g.:
#   taskset -c 6,7 nice -n 19 stress -c 2 &
#   taskset -c 6,7 tests/harness/run-in-harness.sh -- ctest --test-dir build --parallel 2
# Usage: test-times.sh <log folder> [build folder, for the TIMEOUTs; build/ by default]
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 <log folder> [build folder]" >&2; exit 2; }
logs=$1
build=${2:-build}
limits=$(mktemp)
trap 'rm -f "$limits"' EXIT
if [ -d "$build" ]; then
  ctest --test-dir "$build" --show-only=json-v1 >"$limits"
fi
/usr/bin/python3 - "$logs" "$limits" <<'EOF'
import glob, json, os, re, sys

logs, limits_file = sys.argv[1], sys.argv[2]
limits = {}
try:
    for test in json.load(open(limits_file)).get("tests", []):
        for prop in test.get("properties", []):
            if prop["name"] == "TIMEOUT":
                limits[test["name"]] = prop["value"]
except (OSError, ValueError):
    pass

rows = []
for path in glob.glob(os.path.join(logs, "*.xml")):
    text = open(path, errors="replace").read()
    functions = re.findall(r'<TestFunction name="([^"]+)">(.*?)</TestFunction>', text, re.S)
    slowest, slowest_ms = "", 0.0
    for name, body in functions:
        found = re.findall(r'<Duration msecs="([0-9.]+)"/>', body)
        if found and float(found[-1]) > slowest_ms:
            slowest, slowest_ms = name, float(found[-1])
    total = re.search(r'</TestFunction>\s*<Duration msecs="([0-9.]+)"/>\s*</TestCase>', text)
    program = os.path.basename(path)[:-len(".xml")]
    rows.append((float(total.group(1)) / 1000 if total else None, program, slowest, slowest_ms / 1000))

rows.sort(key=lambda row: -(row[0] if row[0] is not None else 1e9))
print("%-34s %9s %8s %9s  %s" % ("program", "seconds", "TIMEOUT", "slowest", "function"))
for seconds, program, slowest, slowest_s in rows:
    shown = "unfinished" if seconds is None else "%.1f" % seconds
    print("%-34s %9s %8s %9.1f  %s" % (program, shown, limits.get(program, "-"), slowest_s, slowest))
EOF
