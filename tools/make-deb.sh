#!/usr/bin/env bash
# Builds the Debian package on every core, in a build tree of its own configured without tests
# and benchmarks: the package target then builds the program alone.
#
#   tools/make-deb.sh [BUILD_DIR]     # BUILD_DIR defaults to build-deb/; prints the package's path
#
# Installs what is missing for building and packaging (dpkg-dev) first, as run.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/deps.sh
brisora_install_packages "${BRISORA_BUILD_PACKAGES[@]}" dpkg-dev
build_dir="${1:-build-deb}"
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DBRISORA_BENCHMARKS=OFF
rm -f "$build_dir"/brisora_*.deb
cmake --build "$build_dir" -j"$(nproc)" --target package
ls "$build_dir"/brisora_*.deb
