#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a library that comes later than its own in
# src/CMakeLists.txt's VIDORRA_LIBRARY_FOLDERS (each library may use only those before it), and
# lists each such include.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 - <<'PY'
import pathlib, re, sys

src = pathlib.Path("src")
listing = (src / "CMakeLists.txt").read_text()
# The list's words up to its closing parenthesis, comments left out (they may hold parentheses).
words = []
for line in listing.split("set(VIDORRA_LIBRARY_FOLDERS", 1)[1].splitlines():
    code = line.split("#", 1)[0]
    words += code.split(")", 1)[0].split()
    if ")" in code:
        break
folders = words
rank = {folder: i for i, folder in enumerate(folders)}

def library_of(path):
    # The deepest listed folder holding the path: record/base/X.h belongs to record/base.
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for n in range(len(parts), 0, -1):
        folder = "/".join(parts[:n])
        if folder in rank:
            return folder
    return None

include = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
faults = []
files = sorted(p for p in src.rglob("*") if p.suffix in (".h", ".cpp", ".c"))
for path in files:
    own = library_of(path.relative_to(src).as_posix())
    if own is None:
        continue
    for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
        m = include.match(line)
        if not m:
            continue
        used = library_of(m.group(1))
        if used is not None and rank[used] > rank[own]:
            faults.append(f"{path}:{number}: {own} includes {m.group(1)} of {used}, which comes later")
for fault in faults:
    print(fault, file=sys.stderr)
if faults:
    print("check-order: a library may include only libraries listed before it in src/CMakeLists.txt",
          file=sys.stderr)
    sys.exit(1)
print(f"check-order: {len(files)} files keep the library order")
PY
