#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the given C++ sources, those the test build compiles, and fails on any
# warning. Needs build-test built: its compile_commands.json and the headers the build generates.
set -euo pipefail
cd "$(dirname "$0")/.."

db=build-test/compile_commands.json
if [[ ! -f $db ]]; then
  echo "tidy: $db is missing; build build-test first" >&2
  exit 1
fi
mapfile -t files < <(python3 - "$db" "$@" <<'PY'
import json, os, sys
compiled = {os.path.relpath(entry["file"]) for entry in json.load(open(sys.argv[1]))}
for name in dict.fromkeys(sys.argv[2:]):
    if name in compiled and os.path.isfile(name):
        print(name)
PY
)
if ((${#files[@]} == 0)); then
  echo "tidy: no compiled source to check"
  exit 0
fi
echo "tidy: ${#files[@]} files"
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p build-test --quiet --warnings-as-errors='*' 2> >(grep -v ' warnings\? generated\.$' >&2)
