#!/usr/bin/env bash
# Installs what is missing, builds Brisora and its tests into build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
brisora_install_packages "${BRISORA_BUILD_PACKAGES[@]}" "${BRISORA_TEST_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
ctest --output-on-failure -j"$(nproc)"
