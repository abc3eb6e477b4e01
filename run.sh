#!/usr/bin/env bash
# Installs what is missing, builds Brisora into build/ and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
brisora_install_packages "${BRISORA_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
exec tools/start-brisora.sh build
