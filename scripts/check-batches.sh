#!/usr/bin/env bash
# Finds file-local names (anonymous namespace, static) that two files of one library both define,
# which break the library's batches (VIDORRA_UNITY_BUILD) as soon as the two land in one batch.
# Where files fall in batches shifts whenever a file is added, so this checks each library with
# all its batched files in a single unit: a tree that passes builds with any batch size. It reads
# an already built folder (build/, or BUILD_DIR) and only parses, it does not compile. A file it
# names goes into cmake/CompileApart.cmake, or its name gets a more telling one. Arguments name
# the libraries to check (e.g. mainscreen format_ui); none checks them all.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "check-batches: build first (bash scripts/build.sh)" >&2
  exit 2
fi
work="$(cd "$build" && pwd)/batch-check"
rm -rf "$work"
mkdir -p "$work"
# One unit per library: every file its batches include, and the batches' own compile command.
/usr/bin/python3 - "$build/compile_commands.json" "$work" "$@" <<'EOF'
import collections, json, re, shlex, sys
commands, work, wanted = json.load(open(sys.argv[1])), sys.argv[2], set(sys.argv[3:])
units = collections.defaultdict(list)
for entry in commands:
    match = re.search(r"/CMakeFiles/([^/]+)\.dir/Unity/unity_\d+_cxx\.cxx$", entry["file"])
    if match and (not wanted or match.group(1) in wanted):
        units[match.group(1)].append(entry)
if not units:
    sys.exit("check-batches: no batches of these libraries in this build (configure it with -DVIDORRA_UNITY_BUILD=ON)")
with open(f"{work}/commands", "w") as out:
    for library, entries in sorted(units.items()):
        unit = f"{work}/{library}.cxx"
        with open(unit, "w") as text:
            for entry in entries:
                text.writelines(line for line in open(entry["file"]) if line.startswith("#include"))
        command = entries[0]["command"].split(" -o ")[0]
        out.write(f"cd {shlex.quote(entries[0]['directory'])} && {command} -fsyntax-only -c {unit}\n")
EOF
if xargs -d '\n' -P "${JOBS:-$(nproc)}" -I{} sh -c '{}' <"$work/commands" >"$work/log" 2>&1; then
  echo "check-batches: no file-local name is defined twice in a library"
  exit 0
fi
grep -E 'error:' "$work/log" >&2 || cat "$work/log" >&2
echo "check-batches: the files above clash with another file of their library in a batch" >&2
exit 1
