#!/usr/bin/env bash
# Compares what two builds show: every look on every page, with the skin box open and with an
# error box (brisora-looks), pixel by pixel (ImageMagick's compare -metric AE).
# usage: tools/compare-looks.sh BASE_BUILD NEW_BUILD [OUT_DIR]
# Each build must hold tools/sample-service/sample-service and tools/looks/brisora-looks.
# QT_SCALE_FACTOR is passed on (QT_SCALE_FACTOR=2 for the double-size window). Prints the number
# of differing pixels of each picture and exits non-zero when any picture differs.
set -euo pipefail
cd "$(dirname "$0")/.."
base=${1:?usage: tools/compare-looks.sh BASE_BUILD NEW_BUILD [OUT_DIR]}
new=${2:?usage: tools/compare-looks.sh BASE_BUILD NEW_BUILD [OUT_DIR]}
out=${3:-$(mktemp -d)}
scale=${QT_SCALE_FACTOR:-1}
screen="-screen 0 1280x1024x24"
[ "$scale" = 1 ] || screen="-screen 0 2600x2000x24"

shoot() { # build folder -> pictures in folder
  local build=$1 pictures=$2 work service_pid url
  work=$(mktemp -d)
  "$build/tools/sample-service/sample-service" > "$work/service.out" &
  service_pid=$!
  url=
  for _ in $(seq 1 100); do
    url=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/service.out" || true)
    [ -n "$url" ] && break
    sleep 0.1
  done
  [ -n "$url" ] || { echo "error: the sample service gave no address" >&2; kill "$service_pid"; exit 1; }
  env -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$work/config" QT_SCALE_FACTOR="$scale" \
    tools/private-display.sh -s "$screen" "$build/tools/looks/brisora-looks" --service "$url" \
    --icon-folder "$work/icons" --out "$pictures"
  kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null || true
  rm -rf "$work"
}

shoot "$base" "$out/base"
shoot "$new" "$out/new"
mkdir -p "$out/diff"
status=0
total=0
for picture in "$out/base"/*.png; do
  name=$(basename "$picture")
  if [ ! -f "$out/new/$name" ]; then
    echo "$name: missing in $new"; status=1; continue
  fi
  pixels=$(compare -metric AE "$picture" "$out/new/$name" "$out/diff/$name" 2>&1 >/dev/null || true)
  printf '%-36s %s\n' "$name" "$pixels"
  case $pixels in
    0) ;;
    *) status=1; [[ $pixels =~ ^[0-9]+$ ]] && total=$((total + pixels)) ;;
  esac
done
echo "differing pixels in all: $total (pictures in $out)"
exit "$status"
