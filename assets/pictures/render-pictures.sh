#!/usr/bin/env bash
# Renders the three pictures of the current conditions page from their SVG sources into the PNG
# files the program carries: 32 x 32 and, for screens of two device pixels per pixel, 64 x 64
# (name@2x.png). Black line art on a transparent background; the window draws it in the text
# colour of the skin. Run it again after a picture changes; needs rsvg-convert (Debian:
# librsvg2-bin).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
for name in humedad presion viento; do
  rsvg-convert -w 32 -h 32 -o "$here/$name.png" "$here/$name.svg"
  rsvg-convert -w 64 -h 64 -o "$here/$name@2x.png" "$here/$name.svg"
done
echo "rendered the page pictures into $here"
