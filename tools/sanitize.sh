#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs the whole test
# suite under them, leak checking included.
#
#   tools/sanitize.sh [BUILD_DIR]
#
# BUILD_DIR defaults to build-asan in the source tree. Leaks inside system libraries that are
# known and not ours are listed in tools/lsan.supp. Extra arguments for ctest can be given in
# CTEST_ARGS (for example CTEST_ARGS="-R weather").
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-asan}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISORA_SANITIZE=ON -DBUILD_TESTING=ON -DBRISORA_BENCHMARKS=OFF
cmake --build "$build" -j"$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=1"

cd "$build"
# shellcheck disable=SC2086
ctest --output-on-failure -j"$(nproc)" ${CTEST_ARGS:-}
