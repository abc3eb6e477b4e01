#!/usr/bin/env bash
# Installs what is missing, builds Brisora and its tests into build/ and runs every test:
# the test suite, the Debian package check, a short fuzzing run of each fuzz target, and the
# whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
# FUZZ_SECONDS (default 30) sets the fuzzing time per target.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
brisora_install_packages "${BRISORA_BUILD_PACKAGES[@]}" "${BRISORA_TEST_PACKAGES[@]}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")

tools/test-deb.sh build
tools/fuzz.sh "${FUZZ_SECONDS:-30}" build-fuzz
tools/sanitize.sh build-asan
