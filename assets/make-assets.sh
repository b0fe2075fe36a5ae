#!/usr/bin/env bash
# Makes the files Tessaline installs beside its executable, all drawn here from nothing:
#   drag.ico          the pointer shown while a list entry is dragged to a new place
#   Samples/*.jpg     the sample pictures: landscapes and abstract art from gradients, fractal
#                     plasma, noise and shapes, in different sizes and JPEG qualities
#   icons/*.png       the application icon icons/tessaline.svg rendered at the usual sizes
# Needs ImageMagick 6 (/usr/bin/convert) and, for the icons, rsvg-convert (librsvg2-bin). Run from
# anywhere; writes beside this script. The plasma is seeded, so every run draws the same pictures.
#   assets/make-assets.sh [drag|samples|icons ...]   just the named parts; all without arguments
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

# A layer of the given colour below a ridge line: rows under 'base' plus two waves (amplitudes as
# shares of the height, frequencies in waves across the width) are opaque.
# Writes the layer to the file named last.
ridge() {
  local size=$1 colour=$2 base=$3 a1=$4 f1=$5 a2=$6 f2=$7 seed=$8 file=$9
  "$convert" -size "$size" xc:"$colour" \
    \( -size "$size" xc: -fx "j/h > $base + $a1*sin(2*pi*$f1*i/w + $seed) + $a2*sin(2*pi*$f2*i/w + 2*$seed) ? 1 : 0" \) \
    -alpha off -compose CopyOpacity -composite "$file"
}

# Film-like grain and a little softness, so a drawn picture compresses like a photograph.
photo_finish() {
  "$convert" - -seed 1 -blur 0x0.6 -attenuate 0.35 +noise Gaussian "$@"
}

make_samples() {
  mkdir -p Samples
  rm -f Samples/*.jpg

  # Mountains at dawn over a still lake; large, good quality.
  local size=1200x800 layers
  layers=$(mktemp -d)
  ridge $size '#6d6a9c' 0.42 0.06 2.3 0.03 7 0.4 "$layers/far.png"
  ridge $size '#3f3d6b' 0.52 0.05 3.1 0.025 11 1.7 "$layers/middle.png"
  ridge $size '#1f2a44' 0.62 0.015 5 0.01 17 2.9 "$layers/near.png"
  "$convert" -size $size gradient:'#1b2a5e'-'#f7b267' \
    \( -seed 11 -size $size plasma:'#ffffff'-'#f7b267' -blur 0x25 \) -compose soft-light -composite \
    "$layers/far.png" -compose over -composite \
    "$layers/middle.png" -compose over -composite \
    "$layers/near.png" -compose over -composite \
    \( -size 1200x300 gradient:'#f7b267'-'#1b2a5e' -motion-blur 0x12+0 \) -geometry +0+500 -compose soft-light -composite \
    png:- | photo_finish -quality 88 -sampling-factor 2x2 -strip "Samples/Mountain Dawn.jpg"
  rm -r "$layers"

  # A nebula of fractal plasma with a field of stars; dark, high quality.
  size=1024x768
  "$convert" -seed 23 -size $size plasma:fractal -blur 0x5 -colorspace gray -auto-level -sigmoidal-contrast 5x55% \
    -colorspace sRGB -type TrueColor \
    \( -size 1x256 gradient:'#000000'-'#3a0ca3' gradient:'#3a0ca3'-'#f72585' gradient:'#f72585'-'#ffd6a5' -append \) -clut \
    \( -seed 5 -size $size xc:black +noise Random -channel R -separate +channel -threshold 99.7% -blur 0x0.8 -auto-level \
       -colorspace sRGB \) -compose screen -composite \
    png:- | photo_finish -quality 95 -strip "Samples/Nebula.jpg"

  # Autumn bokeh: soft discs of warm light behind sharper ones; mid quality.
  size=800x600
  RANDOM=42
  local soft=() sharp=() n x y r
  for n in $(seq 40); do
    x=$((RANDOM % 800)) y=$((RANDOM % 600)) r=$((20 + RANDOM % 60))
    soft+=(-fill "hsla($((10 + RANDOM % 40)),90%,$((40 + RANDOM % 30))%,0.55)" -draw "circle $x,$y $((x + r)),$y")
  done
  for n in $(seq 14); do
    x=$((RANDOM % 800)) y=$((RANDOM % 600)) r=$((8 + RANDOM % 22))
    sharp+=(-fill "hsla($((20 + RANDOM % 30)),100%,$((60 + RANDOM % 25))%,0.7)" -draw "circle $x,$y $((x + r)),$y")
  done
  "$convert" -size $size gradient:'#3d1308'-'#120d05' "${soft[@]}" -blur 0x14 "${sharp[@]}" -blur 0x2 \
    png:- | photo_finish -quality 72 -strip "Samples/Autumn Lights.jpg"

  # A harbour at sunset in portrait: sky, sun, rippled sea and a pier; low quality.
  size=640x960
  "$convert" -size 640x560 gradient:'#2b2d42'-'#ef8354' \
    -fill '#ffe8a3' -draw 'circle 400,470 400,415' -blur 0x3 \
    \( -size 640x400 gradient:'#ef8354'-'#1b1b2f' \
       \( -seed 3 -size 640x400 plasma:'#808080'-'#808080' -colorspace gray -resize 640x40\! -resize 640x400\! \) \
       -compose overlay -composite \
       -fill '#ffd27a' -draw 'rectangle 370,0 430,6' -draw 'rectangle 360,18 440,22' -draw 'rectangle 375,40 425,43' \) \
    -append \
    -fill '#15151f' -draw 'rectangle 0,540 260,556' -draw 'rectangle 40,556 48,700' -draw 'rectangle 140,556 148,690' \
    -draw 'rectangle 240,556 248,680' -draw 'polygon 470,590 560,590 545,606 485,606' -draw 'rectangle 512,520 515,590' \
    png:- | photo_finish -quality 55 -strip "Samples/Harbour Sunset.jpg"

  # Green marble: plasma turned into veins; square, lowest quality.
  size=900x900
  "$convert" -seed 17 -size $size plasma:fractal -colorspace gray -blur 0x3 -fx '0.5 + 0.5*sin(18*u)' \
    -sigmoidal-contrast 6x50% +level-colors '#0b3d2e','#cfe8dc' \
    png:- | photo_finish -quality 45 -strip "Samples/Green Marble.jpg"
}

make_icons() {
  local side
  for side in 16 24 32 48 64 128 256; do
    rsvg-convert -w $side -h $side icons/tessaline.svg -o "icons/tessaline-$side.png"
  done
}

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(drag samples icons)
for part in "${parts[@]}"; do
  "make_$part"
done
