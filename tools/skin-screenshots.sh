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

mkdir -p "$output_dir"
# The looks and their order come from the program.
mapfile -t looks < <("$build/tools/screenshots/brisora-screenshot" --list-looks)
for name in "${looks[@]}"; do
  slug=$(printf '%s' "$name" | tr '[:upper:] ' '[:lower:]-')
  tools/screenshot.sh "$build" "$output_dir/$slug.png" -- --skin "$name" --page "$page"
  echo "wrote $output_dir/$slug.png"
done
