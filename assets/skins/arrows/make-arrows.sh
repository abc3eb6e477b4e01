#!/usr/bin/env bash
# Draws the arrow pictures that the skins' style sheets name, as
#   url(:/skins/arrows/<up|down|left|right>-<rrggbb>.png)
# each at 10 x 10 and at 20 x 20 (@2x), anti-aliased, on a transparent ground.
# Needs ImageMagick. Run it again after a skin names a new arrow colour.
set -euo pipefail
cd "$(dirname "$0")"
rm -f ./*.png

# Triangles on an 80 x 80 canvas (drawn large, then scaled down for smooth edges).
declare -A shapes=(
  [up]="10,58 70,58 40,22"
  [down]="10,22 70,22 40,58"
  [left]="58,10 58,70 22,40"
  [right]="22,10 22,70 58,40"
)

grep -oh 'arrows/[a-z]*-[0-9a-f]\{6\}\.png' ../*.skin | sort -u | while read -r name; do
  leaf=${name#arrows/}
  direction=${leaf%%-*}
  colour=${leaf#*-}
  colour=${colour%.png}
  for size in 10 20; do
    out=$leaf
    [ "$size" = 20 ] && out=${leaf%.png}@2x.png
    convert -size 80x80 xc:none -fill "#$colour" -draw "polygon ${shapes[$direction]}" \
      -resize "${size}x${size}" -strip "$out"
  done
done
