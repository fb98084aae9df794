#!/usr/bin/env bash
# Builds optimised and runs the benchmarks; each prints its figures and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
[[ -f build-bench/build.ninja ]] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMARVOLIN_BENCHMARKS=ON
cmake --build build-bench --target library_bench loudness_bench playlist_bench auto_fill_bench engine_bench vis_bench
build-bench/tests/library_bench
build-bench/tests/playlist_bench
build-bench/tests/auto_fill_bench
build-bench/tests/loudness_bench
build-bench/tests/engine_bench
build-bench/tests/vis_bench
