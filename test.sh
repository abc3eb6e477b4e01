#!/usr/bin/env bash
# Installs what is missing, builds Brisora and its tests into build/ and runs every test:
# the test suite, the formatter and linter check (tools/lint.sh), the Debian package check, a
# short fuzzing run of each fuzz target, and the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-asan/).
# FUZZ_SECONDS (default 30) sets the fuzzing time per target.
#
#   ./test.sh           everything above
#   ./test.sh --quick   builds the program and its tests (no benchmarks) into build/ and runs the
#                       test suite alone
set -euo pipefail
cd "$(dirname "$0")"

quick=false
case "${1:-}" in
  --quick) quick=true ;;
  '') ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

. tools/deps.sh
brisora_install_packages "${BRISORA_BUILD_PACKAGES[@]}" "${BRISORA_TEST_PACKAGES[@]}"

benchmarks=ON
$quick && benchmarks=OFF
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISORA_BENCHMARKS="$benchmarks"
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")
if $quick; then
  exit 0
fi

tools/lint.sh build
tools/test-deb.sh build
tools/fuzz.sh "${FUZZ_SECONDS:-30}" build-fuzz
tools/sanitize.sh build-asan
