#!/usr/bin/env bash
# Builds Marvolin, lays out the program folder dist/ and starts the program.
# With --build-only it stops after laying out dist/.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
[[ -f build/build.ninja ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build
cmake --install build --prefix dist > /dev/null

if [[ "${1:-}" == "--build-only" ]]; then
  echo "Built dist/marvolin"
  exit 0
fi
exec dist/marvolin
