#!/usr/bin/env bash
# The whole entry job on a 24-megapixel photograph-like JPEG (fit within 1400 x 1050, sharpen low,
# save within 300 kilobytes), timed against the tools people use instead, in one run:
#   djpeg -bmp        the full-resolution decode alone, the floor for an exact full-size job
#   ImageMagick       convert -resize -unsharp -define jpeg:extent (the same job)
#   vips thumbnail    shrinks while decoding, so does less work
# Prints median times as ratios to kestrovane-cli and the peak memory of each.
# Usage: bench/cli/compare.sh [path/to/kestrovane-cli]   (default: build/kestrovane-cli, built
# when missing). Not part of make test. Installs its tools with apt-get when they are missing.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
CLI="${1:-$ROOT/build/kestrovane-cli}"
WORK="${KV_BENCH_DIR:-/tmp/kestrovane-bench}"
RUNS="${KV_BENCH_RUNS:-10}"
mkdir -p "$WORK/out"

need=()
command -v convert   >/dev/null || need+=(imagemagick)
command -v vips      >/dev/null || need+=(libvips-tools)
command -v djpeg     >/dev/null || need+=(libjpeg-turbo-progs)
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ]            || need+=(time)
command -v python3   >/dev/null || need+=(python3)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}" >/dev/null
fi

if [ ! -x "$CLI" ]; then
  echo "Building kestrovane-cli in $ROOT/build"
  cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$ROOT/build" --target kestrovane-cli -j2 >/dev/null
  CLI="$ROOT/build/kestrovane-cli"
fi

# A photograph stand-in: fractal colour clouds at a lower resolution enlarged (smooth tones, as a
# lens gives), shapes with hard edges, fine texture and sensor-like grain, a touch of lens blur,
# saved as a camera would at quality 92 with 2x2 chroma. Made once and kept.
PHOTO="$WORK/photo-24mp.jpg"
if [ ! -s "$PHOTO" ]; then
  echo "Making $PHOTO (6000 x 4000), once"
  convert -seed 7 -size 1500x1000 plasma:fractal -blur 0x2 -resize 6000x4000\! \
    \( -size 6000x4000 xc:none -fill 'rgba(20,30,10,0.55)' \
       -draw 'polygon 0,4000 1800,2300 3000,2900 4400,2000 6000,2600 6000,4000' \
       -fill 'rgba(250,240,220,0.6)' -draw 'circle 4500,900 4500,1300' \
       -fill 'rgba(40,40,60,0.7)' -draw 'rectangle 700,600 1500,2400' \
       -draw 'rectangle 2000,1200 2300,2900' \) -composite \
    \( -size 1500x1000 xc:gray50 -seed 3 +noise Random -blur 0x1 -resize 6000x4000\! \) \
    -compose overlay -composite \
    -seed 11 -attenuate 0.6 +noise Gaussian -blur 0x0.5 \
    -sampling-factor 2x2 -quality 92 "$PHOTO"
fi
identify -format "picture: %wx%h, %b\n" "$PHOTO"

RULES="$WORK/kestrovane.txt"
printf '%s\r\n' 'width <= 1400 pixels' 'height <= 1050 pixels' 'file size <= 300 kilobytes' \
  'file name format = Format : #M_#N_#T' '#M = Member number : #member' \
  '#N = Entry number : #number/2' '#T = Title : #title' > "$RULES"

KV="$CLI --rules $RULES --no-user-data --member 1234 --set=#N=01 --sharpen low --overwrite --out $WORK/out $PHOTO"
DJPEG="djpeg -bmp -outfile /dev/null $PHOTO"
MAGICK="convert $PHOTO -resize 1400x1050 -unsharp 0x1.75+0.5+0 -define jpeg:extent=300KB $WORK/out/magick.jpg"
VIPS="vips thumbnail $PHOTO $WORK/out/vips.jpg 1400 --height 1050"

echo "kestrovane-cli: $($KV --log | tail -3 | tr '\n' ' ')"

hyperfine --style basic --warmup 2 --runs "$RUNS" --export-json "$WORK/times.json" \
  -n kestrovane-cli "$KV" -n "djpeg -bmp" "$DJPEG" -n ImageMagick "$MAGICK" -n "vips thumbnail" "$VIPS" \
  >"$WORK/hyperfine.txt"

for name in kestrovane-cli djpeg magick vips; do
  case $name in
    kestrovane-cli) cmd=$KV ;; djpeg) cmd=$DJPEG ;; magick) cmd=$MAGICK ;; vips) cmd=$VIPS ;;
  esac
  /usr/bin/time -v $cmd 2>&1 >/dev/null | awk -v n="$name" '/Maximum resident/ {print n, $6}'
done >"$WORK/memory.txt"

python3 - "$WORK/times.json" "$WORK/memory.txt" <<'PY'
import json, sys
res = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
mem = dict(line.split() for line in open(sys.argv[2]))
keys = {"kestrovane-cli": "kestrovane-cli", "djpeg -bmp": "djpeg", "ImageMagick": "magick",
        "vips thumbnail": "vips"}
base = res["kestrovane-cli"]["median"]
cpu = lambda r: r["user"] + r["system"]
print(f"{'command':16} {'median ms':>10} {'min ms':>8} {'max ms':>8} {'ratio':>6} "
      f"{'cpu ms':>7} {'cpu ratio':>9} {'peak MB':>8}")
for name, r in res.items():
    print(f"{name:16} {r['median']*1000:10.0f} {r['min']*1000:8.0f} {r['max']*1000:8.0f} "
          f"{r['median']/base:6.2f} {cpu(r)*1000:7.0f} {cpu(r)/cpu(res['kestrovane-cli']):9.2f} "
          f"{int(mem[keys[name]])/1024:8.1f}")
print("ratio: the tool's median wall time over kestrovane-cli's (above 1: kestrovane-cli is faster);")
print("cpu: mean user + system time, steadier than wall time on a shared machine")
print("targets: djpeg ratio >= 0.5, ImageMagick >= 2, vips thumbnail >= 1")
PY
