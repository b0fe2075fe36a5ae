#!/usr/bin/env bash
# Makes the files Tessaline installs beside its executable, all drawn here from nothing:
#   drag.ico   the pointer shown while a list entry is dragged to a new place
# Needs ImageMagick 6 (/usr/bin/convert). Run from anywhere; writes beside this script.
#   assets/make-assets.sh [drag ...]   just the named parts; all of them without arguments
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert

# An arrow whose tip is the top-left pixel (the hot spot), carrying a small picture card.
make_drag() {
  "$convert" -size 32x32 xc:none \
    -fill white -stroke black -strokewidth 1 \
    -draw "polygon 0,0 0,16 4,12 7,19 10,18 7,11 12,11" \
    -draw "rectangle 13,14 30,29" \
    -stroke none -fill '#7fb2e5' -draw "rectangle 14,15 29,21" \
    -fill '#3f7f3f' -draw "polygon 14,28 19,20 23,25 26,22 29,28" \
    -fill '#f2c230' -draw "circle 26,17 27,18" \
    -strip -define icon:auto-resize=32 drag.ico
}

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(drag)
for part in "${parts[@]}"; do
  "make_$part"
done
