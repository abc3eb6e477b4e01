#!/usr/bin/env bash
# Renders the program icon (assets/pictures/brisora.svg) into the hicolor PNG sizes kept in
# icons/. Run it again after the icon changes; needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
svg="$here/../pictures/brisora.svg"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "$here/icons/$size"
  rsvg-convert -w "$size" -h "$size" -o "$here/icons/$size/io.github.brisora.Brisora.png" "$svg"
done
echo "rendered $(ls "$here"/icons/*/io.github.brisora.Brisora.png | wc -l) icons into $here/icons"
