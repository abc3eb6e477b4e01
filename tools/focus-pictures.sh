#!/usr/bin/env bash
# Writes docs/skins/focus/<look>.png: in each look, the button, the edit box, the tab row, the
# skin box and the hour list of the real window, each without the focus (above) and with it
# (below), as the focus contrast test measures them (tst_realwindow, which starts its own X
# server and window manager). Prints the figures it measured.
# usage: tools/focus-pictures.sh [BUILD_DIR] [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
output_dir=${2:-docs/skins/focus}
test_program="$build/tests/app/tst_realwindow"
[ -x "$test_program" ] || { echo "error: $test_program not found; build the tests first" >&2; exit 1; }
pictures=$(mktemp -d)
trap 'rm -rf "$pictures"' EXIT
BRISORA_FOCUS_PICTURES="$pictures" "$test_program" focusStandsOutInEveryLook \
  | sed -n 's/^QINFO  : TestRealWindow::focusStandsOutInEveryLook([^)]*) //p'
mkdir -p "$output_dir"
# One set of pictures for each look the test went through.
for first in "$pictures"/*-btnBuscarCiudad.png; do
  look=$(basename "$first" -btnBuscarCiudad.png)
  convert "$pictures/$look-btnBuscarCiudad.png" "$pictures/$look-edtCiudad.png" "$pictures/$look-pcResult.png" \
    "$pictures/$look-cbxVclStyles.png" -bordercolor white -border 4 -background white -gravity north +append \
    "$pictures/$look-top.png"
  convert "$pictures/$look-top.png" "$pictures/$look-sbHoras.png" -bordercolor white -border 4 -background white \
    -gravity west -append -strip "$output_dir/$look.png"
  echo "wrote $output_dir/$look.png"
done
