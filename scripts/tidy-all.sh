#!/usr/bin/env bash
# clang-tidy over every C++ source of the tree (the test command checks only the recently changed ones).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp')
bash scripts/tidy.sh "${sources[@]}"
