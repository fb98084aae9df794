#!/usr/bin/env bash
# Checks the layers, the style and clang-tidy, builds Marvolin with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test, the engine's once more under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --tests
bash scripts/check-layers.sh
# The tree keeps the style of .clang-format.
git ls-files '*.cpp' '*.h' '*.c' | xargs clang-format --dry-run --Werror
[[ -f build-test/build.ninja ]] || cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMARVOLIN_TESTS=ON -DMARVOLIN_SANITIZE=ON -DMARVOLIN_WERROR=ON
cmake --build build-test

# clang-tidy over the sources the latest commits changed and those not yet committed, the newest first and at most
# TIDY_FILES of them (a file takes about half a minute on one core); scripts/tidy-all.sh checks every source.
# Merges are left out: their changes are those of the commits they bring.
if git rev-parse --git-dir >/dev/null 2>&1; then
  mapfile -t changed < <({ git diff --name-only HEAD; git log -n 10 --no-merges --name-only --format= HEAD; } |
    grep '\.cpp$' | awk '!seen[$0]++' | head -n "${TIDY_FILES:-12}")
  bash scripts/tidy.sh "${changed[@]}"
fi

# The engine's tests once more under ThreadSanitizer. The encoder is a forked process, whose child the sanitizer
# must not stop.
[[ -f build-tsan/build.ninja ]] || cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMARVOLIN_TESTS=ON -DMARVOLIN_SANITIZE_THREAD=ON -DMARVOLIN_WERROR=ON
cmake --build build-tsan --target engine_tests
TSAN_OPTIONS=halt_on_error=1:die_after_fork=0 build-tsan/tests/engine_tests --gtest_brief=1

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-test
ctest --output-on-failure --timeout 300 -j 2
