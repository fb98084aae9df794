#!/usr/bin/env bash
# Builds Marvolin with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
bash scripts/check-layers.sh
# The tree keeps the style of .clang-format.
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
[[ -f build-test/build.ninja ]] || cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMARVOLIN_TESTS=ON -DMARVOLIN_SANITIZE=ON -DMARVOLIN_WERROR=ON
cmake --build build-test

# The engine's own tests once more under ThreadSanitizer.
[[ -f build-tsan/build.ninja ]] || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMARVOLIN_TESTS=ON -DMARVOLIN_SANITIZE_THREAD=ON -DMARVOLIN_WERROR=ON
cmake --build build-tsan --target engine_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/engine_tests --gtest_brief=1

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-test
ctest --output-on-failure --timeout 300 -j 2
