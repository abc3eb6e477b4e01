#!/usr/bin/env bash
# Writes docs/window.png: the window with the sample service's answers, on a virtual X server.
# usage: tools/screenshot.sh [BUILD_DIR] [OUTPUT_PNG] [-- brisora-screenshot options]
# Builds nothing: BUILD_DIR (default build) must hold sample-service and brisora-screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output=${2:-docs/window.png}
shift $(( $# < 2 ? $# : 2 ))
[ "${1:-}" = "--" ] && shift

service_exe="$build/tools/sample-service/sample-service"
tool_exe="$build/tools/screenshots/brisora-screenshot"
for exe in "$service_exe" "$tool_exe"; do
  [ -x "$exe" ] || { echo "error: $exe is missing; build first (cmake --build $build)" >&2; exit 1; }
done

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

mkdir -p "$(dirname "$output")"
env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" \
  tools/private-display.sh \
  "$tool_exe" --service "$url" --icon-folder "$work/icons" --page 1 --out "$output" "$@"
echo "wrote $output"
