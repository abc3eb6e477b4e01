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

service_exe="$build/tools/sample-service/sample-service"
tool_exe="$build/tools/screenshots/brisora-screenshot"
for exe in "$service_exe" "$tool_exe"; do
  [ -x "$exe" ] || { echo "error: $exe is missing; build first (cmake --build $build)" >&2; exit 1; }
done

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

work=$(mktemp -d)
service_pid=
cleanup() {
  [ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null && wait "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$service_exe" > "$work/service.out" &
service_pid=$!
url=
for _ in $(seq 1 100); do
  url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.out" || true)
  [ -n "$url" ] && break
  kill -0 "$service_pid" 2>/dev/null || { echo "error: the sample service stopped" >&2; exit 1; }
  sleep 0.1
done
[ -n "$url" ] || { echo "error: the sample service gave no address" >&2; exit 1; }

mkdir -p "$output_dir"
for look in "${looks[@]}"; do
  slug=${look%%:*}
  name=${look#*:}
  env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" \
    xvfb-run -a -s "-screen 0 1024x768x24" \
    "$tool_exe" --service "$url" --icon-folder "$work/icons" --skin "$name" --page "$page" \
    --out "$output_dir/$slug.png"
  echo "wrote $output_dir/$slug.png"
done
