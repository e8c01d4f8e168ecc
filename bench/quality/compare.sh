#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Entries of the same photographs within the same limits (fit within 1400 x 1050, at most 300
# kilobytes), made five ways, side by side in one run:
#   default   kestrovane-cli as it is by default (bilinear fit, default quality search)
#   best      kestrovane-cli --best (Lanczos3 fit, finest quantisation within the limit)
#   magick    ImageMagick: convert -resize WxH> -define jpeg:extent=LIMITkb
#   vips      libvips: vips thumbnail, then the highest whole Q that fits, found by hand
#   jpegoptim vips thumbnail saved at Q 100, then jpegoptim --size=LIMIT
# For each entry: bytes used of the limit (LIMIT x 1024), the quality ImageMagick reads from its
# tables (best mode's, scaled between whole qualities, from its log), the distance to one
# uncompressed fitted picture for all: SSIM of the luma from quality_tool (ImageMagick 6 has no
# SSIM metric) and butteraugli; the same two to the method's own uncompressed fit (the loss from
# compression alone); and the time of the whole job. The picture for all is libvips' reduce with
# its Lanczos3 kernel, made by none of the methods compared (ImageMagick's -resize, the reference
# before, takes a Mitchell filter for greyscale files, and favoured its own entry). No method
# sharpens, so that the fits compare as they are.
# Usage: bench/quality/compare.sh [build folder]   (default: build; built when missing)
# Environment: KV_QUALITY_DIR (work folder, /tmp/kestrovane-quality), KV_LIMIT_KB (300).
# Installs imagemagick, libvips-tools, jpegoptim and butteraugli with apt-get when missing.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${1:-$ROOT/build}"
WORK="${KV_QUALITY_DIR:-/tmp/kestrovane-quality}"
LIMIT="${KV_LIMIT_KB:-300}"
WL=1400 HL=1050
mkdir -p "$WORK/photos" "$WORK/out"

need=()
command -v convert    >/dev/null || need+=(imagemagick)
command -v vips       >/dev/null || need+=(libvips-tools)
command -v jpegoptim  >/dev/null || need+=(jpegoptim)
command -v butteraugli >/dev/null || need+=(butteraugli)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}" >&2
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null || true
fi
for tool in kestrovane-cli bench/quality_tool; do
  if [ ! -x "$BUILD/$tool" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD" --target kestrovane-cli quality_tool -j2 >/dev/null
  fi
done
CLI="$BUILD/kestrovane-cli"
QT="$BUILD/bench/quality_tool"

# Photograph stand-ins of different kinds, saved as a camera would (quality 95). Made once.
make_photo() {  # name, ImageMagick arguments that make the picture
  local name="$1"; shift
  [ -s "$WORK/photos/$name.jpg" ] && return
  echo "Making $name" >&2
  convert "$@" -sampling-factor 2x2 -quality 95 "$WORK/photos/$name.jpg"
}
S=3600x2400
make_photo clouds   -seed 1 -size 900x600 plasma:fractal -blur 0x2 -resize $S\! -seed 2 -attenuate 0.5 +noise Gaussian
make_photo fabric   -size $S pattern:crosshatch30 -fill 'rgb(150,40,60)' -tint 80 -seed 3 \
                    \( -size 900x600 plasma:red-blue -resize $S\! \) -compose overlay -composite -blur 0x0.6
make_photo brick    -size 1800x1200 pattern:bricks -resize $S\! -fill 'rgb(170,70,40)' -tint 70 \
                    -seed 4 -attenuate 0.8 +noise Gaussian -blur 0x0.8
make_photo foliage  -seed 5 -size 1800x1200 xc:gray50 +noise Random -blur 0x1.2 -resize $S\! \
                    -fill 'rgb(40,120,30)' -tint 90 -seed 6 -attenuate 0.4 +noise Gaussian
make_photo portrait -size $S radial-gradient:'rgb(230,190,160)-rgb(40,30,30)' -seed 7 -attenuate 0.3 +noise Gaussian -blur 0x1
make_photo shapes   -seed 8 -size 900x600 plasma:fractal -resize $S\! -fill 'rgba(20,20,40,0.8)' \
                    -draw 'rectangle 400,300 1400,2000' -draw 'circle 2600,1200 2600,1900' \
                    -fill white -pointsize 220 -draw "text 300,2250 'Competition entry'" -blur 0x0.5
if [ ! -s "$WORK/photos/zoneplate.jpg" ]; then
  "$QT" zoneplate 3600 2400 "$WORK/zp.ppm"
  convert "$WORK/zp.ppm" -quality 95 "$WORK/photos/zoneplate.jpg"
fi
make_photo dusk     -seed 9 -size 900x600 plasma:orange-navy -blur 0x3 -resize $S\! \
                    \( -size $S xc:none -fill 'rgba(10,10,20,0.9)' -draw 'polygon 0,2400 900,1500 2000,1800 3600,1300 3600,2400' \) \
                    -composite -seed 10 -attenuate 0.6 +noise Gaussian

RULES="$WORK/kestrovane.txt"
printf '%s\r\n' "width <= $WL pixels" "height <= $HL pixels" "file size <= $LIMIT kilobytes" \
  'file name format = Format : #M_#T' '#M = Member number : #member' '#T = Title : #title' > "$RULES"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }
limit_bytes=$((LIMIT * 1024))

# Butteraugli's distance between two pictures (PPM), or "-" without butteraugli.
butteraugli_of() {
  command -v butteraugli >/dev/null || { echo "-"; return; }
  convert "$1" -type TrueColor "PNG24:$WORK/a.png"
  convert "$2" -type TrueColor "PNG24:$WORK/b.png"
  printf "%.2f" "$(butteraugli "$WORK/a.png" "$WORK/b.png" 2>/dev/null | head -1)" 2>/dev/null || echo "-"
}

# Entry, its method's own uncompressed fit, its time and optionally its quality; prints the table
# row's cells for it.
measure() {
  local entry="$1" own="$2" seconds="$3" q="${4:-}" bytes ssim ssimown
  bytes=$(stat -c %s "$entry")
  [ -n "$q" ] || q=$(identify -format %Q "$entry")
  convert "$entry" -type TrueColor "$WORK/entry.ppm"
  ssim=$("$QT" ssim "$WORK/ref.ppm" "$WORK/entry.ppm" 2>/dev/null || echo "size differs")
  ssimown=$("$QT" ssim "$own" "$WORK/entry.ppm" 2>/dev/null || echo "size differs")
  awk -v b="$bytes" -v l="$limit_bytes" 'BEGIN { printf "%.1f%%%s", 100 * b / l, (b > l ? " OVER" : "") }'
  printf " | %s | %s | %s | %s | %s | %s" "$q" "$ssim" "$(butteraugli_of "$WORK/ref.ppm" "$WORK/entry.ppm")" \
    "$ssimown" "$(butteraugli_of "$own" "$WORK/entry.ppm")" "$seconds"
}

echo "| photo | method | bytes used | quality | SSIM | butteraugli | SSIM own fit | butteraugli own fit | seconds |"
echo "|---|---|---|---|---|---|---|---|---|"
for photo in "$WORK"/photos/*.jpg; do
  name=$(basename "$photo" .jpg)
  out="$WORK/out/$name"; rm -rf "$out"; mkdir -p "$out"
  # The reduction that fits the photograph within the limits, both ways alike.
  shrink=$(awk -v w="$(vipsheader -f width "$photo")" -v h="$(vipsheader -f height "$photo")" \
    -v wl=$WL -v hl=$HL 'BEGIN { a = w / wl; b = h / hl; s = a > b ? a : b; print (s > 1 ? s : 1) }')
  vips reduce "$photo" "$WORK/ref.v" "$shrink" "$shrink" --kernel lanczos3
  vips copy "$WORK/ref.v" "$WORK/ref.png"
  convert "$WORK/ref.png" -type TrueColor "$WORK/ref.ppm"
  convert "$photo" -resize "${WL}x${HL}>" -type TrueColor "$WORK/fit-magick.ppm"
  convert "$photo" "$WORK/photo.ppm"
  "$QT" fit default $WL $HL "$WORK/photo.ppm" "$WORK/fit-default.ppm"
  "$QT" fit best $WL $HL "$WORK/photo.ppm" "$WORK/fit-best.ppm"

  for mode in default best; do
    flag=(); [ "$mode" = best ] && flag=(--best)
    mkdir -p "$out/$mode"
    t0=$(now)
    "$CLI" --rules "$RULES" --no-user-data --member 1 --out "$out/$mode" --log "${flag[@]}" \
      "$photo" >"$out/$mode.log"
    t1=$(now)
    # Best mode's tables are scaled between whole qualities, which ImageMagick cannot read back.
    q=$(sed -n 's/^BEST QUALITY q= \([0-9.]*\).*/\1/p' "$out/$mode.log")
    echo "| $name | $mode | $(measure "$out/$mode/1_$name.jpg" "$WORK/fit-$mode.ppm" "$(elapsed "$t0" "$t1")" "$q") |"
  done

  t0=$(now)
  convert "$photo" -resize "${WL}x${HL}>" -define jpeg:extent=${LIMIT}kb "$out/magick.jpg"
  t1=$(now)
  echo "| $name | magick | $(measure "$out/magick.jpg" "$WORK/fit-magick.ppm" "$(elapsed "$t0" "$t1")") |"

  t0=$(now)
  vips thumbnail "$photo" "$out/fit.v" $WL --height $HL --size down
  lo=0 hi=101
  while [ $((hi - lo)) -gt 1 ]; do  # the highest Q whose file fits
    mid=$(((lo + hi) / 2))
    vips jpegsave "$out/fit.v" "$out/try.jpg" --Q $mid --strip
    if [ "$(stat -c %s "$out/try.jpg")" -le $limit_bytes ]; then lo=$mid; cp "$out/try.jpg" "$out/vips.jpg"; else hi=$mid; fi
  done
  [ $lo -eq 0 ] && vips jpegsave "$out/fit.v" "$out/vips.jpg" --Q 1 --strip
  t1=$(now)
  vips copy "$out/fit.v" "$WORK/fit-vips.png"
  convert "$WORK/fit-vips.png" -type TrueColor "$WORK/fit-vips.ppm"
  echo "| $name | vips | $(measure "$out/vips.jpg" "$WORK/fit-vips.ppm" "$(elapsed "$t0" "$t1")") |"

  t0=$(now)
  vips thumbnail "$photo" "$out/jpegoptim.jpg[Q=100]" $WL --height $HL --size down
  jpegoptim -q --size=$LIMIT "$out/jpegoptim.jpg" >/dev/null
  t1=$(now)
  echo "| $name | jpegoptim | $(measure "$out/jpegoptim.jpg" "$WORK/fit-vips.ppm" "$(elapsed "$t0" "$t1")") |"
done
