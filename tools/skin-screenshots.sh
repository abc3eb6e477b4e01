#!/usr/bin/env bash
# Writes docs/skins/<look>.png: the window in each of its eight looks, with the sample service's
# answers, on a virtual X server.
# usage: tools/skin-screenshots.sh [BUILD_DIR] [OUTPUT_DIR] [PAGE]
# Builds nothing: BUILD_DIR (default build) must hold sample-service and brisora-screenshot.
# PAGE (default 1, the hours) is the result page in front.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output_dir=${2:-docs/skins}
page=${3:-1}

looks=(
  "windows:Windows"
  "glow:Glow"
  "sky:Sky"
  "windows10-dark:Windows10 Dark"
  "windows10:Windows10"
  "windows10-blue:Windows10 Blue"
  "iceberg-classico:Iceberg Classico"
  "metropolis-ui-blue:Metropolis UI Blue"
)

mkdir -p "$output_dir"
for look in "${looks[@]}"; do
  slug=${look%%:*}
  name=${look#*:}
  tools/screenshot.sh "$build" "$output_dir/$slug.png" -- --skin "$name" --page "$page"
  echo "wrote $output_dir/$slug.png"
done
