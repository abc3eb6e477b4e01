#!/usr/bin/env bash
# Installs what is missing, builds Brisora and the sample service into build/ and starts it.
# Builds only what it starts; ./test.sh builds the tests and benchmarks as well.
set -euo pipefail
cd "$(dirname "$0")"
. tools/deps.sh
brisora_install_packages "${BRISORA_BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ ! -x build/Brisora ]; then
  echo "Building Brisora and the sample service into build/ on $(nproc) cores: the first build takes about 30 s with 15 cores and 1.5 minutes with 2 (later ones only rebuild what changed)."
fi
cmake --build build -j"$(nproc)" --target Brisora sample-service
exec tools/start-brisora.sh build
