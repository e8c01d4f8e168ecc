#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole headless entry job (fit within 1400 x 1050, sharpen low, save within 300 kilobytes)
# measured side by side, in one run, against the decode floor and the tools people use instead:
#   djpeg to /dev/null  decoding alone, the floor for an exact full-size job (baseline and
#                       progressive files of the same 20-megapixel photograph)
#   --rotate right      the same job with a quarter turn, at 20 and at 100 megapixels
#   EXIF orientation 6  the same photograph stored on its side with the camera's orientation tag
#   djpeg -bmp          decoding into a bottom-up BMP (the whole picture held)
#   ImageMagick         convert -resize -unsharp -define jpeg:extent (the same job)
#   vips thumbnail      shrinks while decoding, so does less work
# Every round runs each command once, in turn (bench/cli/sidebyside.py), so that a busy machine
# slows them all alike; the report gives medians over the rounds, the processor time (steadier
# than wall time on a shared machine), the peak memory, the target ratios, and a Markdown table
# for the README.
# Usage: bench/cli/compare.sh [path/to/kestrovane-cli]   (default: build/kestrovane-cli, built
# when missing). KV_BENCH_RUNS rounds (default 10); KV_BENCH_DIR keeps the pictures (made once);
# KV_BENCH_NICE runs the rounds at that niceness (as root, -10 gives them the cores of a machine
# busy with other work, to see what an idle machine would give). Not part of make test. Installs
# its tools with apt-get when they are missing.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
CLI="${1:-$ROOT/build/kestrovane-cli}"
WORK="${KV_BENCH_DIR:-/tmp/kestrovane-bench}"
RUNS="${KV_BENCH_RUNS:-10}"
mkdir -p "$WORK/out"

need=()
command -v convert  >/dev/null || need+=(imagemagick)
command -v vips     >/dev/null || need+=(libvips-tools)
command -v djpeg    >/dev/null || need+=(libjpeg-turbo-progs)
command -v jpegtran >/dev/null || need+=(libjpeg-turbo-progs)
command -v python3  >/dev/null || need+=(python3)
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
# saved as a camera would at quality 92 with 2x2 chroma. Made once and kept, with a progressive
# copy (the same coefficients) and a 100-megapixel enlargement.
PHOTO="$WORK/photo-20mp.jpg"
PROGRESSIVE="$WORK/photo-20mp-progressive.jpg"
LARGE="$WORK/photo-100mp.jpg"
if [ ! -s "$PHOTO" ]; then
  echo "Making $PHOTO (5472 x 3648), once"
  convert -seed 7 -size 1368x912 plasma:fractal -blur 0x2 -resize 5472x3648\! \
    \( -size 5472x3648 xc:none -fill 'rgba(20,30,10,0.55)' \
       -draw 'polygon 0,3648 1640,2100 2740,2650 4000,1820 5472,2370 5472,3648' \
       -fill 'rgba(250,240,220,0.6)' -draw 'circle 4100,820 4100,1190' \
       -fill 'rgba(40,40,60,0.7)' -draw 'rectangle 640,550 1370,2190' \
       -draw 'rectangle 1820,1100 2100,2650' \) -composite \
    \( -size 1368x912 xc:gray50 -seed 3 +noise Random -blur 0x1 -resize 5472x3648\! \) \
    -compose overlay -composite \
    -seed 11 -attenuate 0.6 +noise Gaussian -blur 0x0.5 \
    -sampling-factor 2x2 -quality 92 "$PHOTO"
fi
[ -s "$PROGRESSIVE" ] || jpegtran -progressive -copy none -outfile "$PROGRESSIVE" "$PHOTO"
ORIENTED="$WORK/photo-20mp-oriented.jpg"
if [ ! -s "$ORIENTED" ]; then
  # The same file with an EXIF block whose orientation is 6 (turn clockwise to view), put after
  # the start marker.
  python3 - "$PHOTO" "$ORIENTED" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"II*\0" + struct.pack("<IH", 8, 1) + struct.pack("<HHIHH", 0x0112, 3, 1, 6, 0) + b"\0" * 4
exif = b"Exif\0\0" + tiff
open(sys.argv[2], "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif + data[2:])
PY
fi
if [ ! -s "$LARGE" ]; then
  # Tiled from the 20-megapixel picture (ImageMagick's usual limits refuse a picture this size).
  echo "Making $LARGE (12240 x 8160), once"
  djpeg -pnm "$PHOTO" | python3 -c '
import sys
src = sys.stdin.buffer
assert src.readline().strip() == b"P6"
w, h = map(int, src.readline().split()); src.readline()
rows = [src.read(3 * w) for _ in range(h)]
W, H = 12240, 8160
out = sys.stdout.buffer
out.write(b"P6\n%d %d\n255\n" % (W, H))
for y in range(H):
    row = rows[y % h] * (W // w + 1)
    out.write(row[:3 * W])
' | cjpeg -quality 92 -sample 2x2 -outfile "$LARGE"
fi
for p in "$PHOTO" "$PROGRESSIVE" "$ORIENTED" "$LARGE"; do identify -format "picture: %f %wx%h, %b\n" "$p"; done

RULES="$WORK/kestrovane.txt"
printf '%s\r\n' 'width <= 1400 pixels' 'height <= 1050 pixels' 'file size <= 300 kilobytes' \
  'file name format = Format : #M_#N_#T' '#M = Member number : #member' \
  '#N = Entry number : #number/2' '#T = Title : #title' > "$RULES"

KV="$CLI --rules $RULES --no-user-data --member 1234 --set=#N=01 --sharpen low --overwrite --out $WORK/out"
echo "kestrovane-cli: $($KV --log "$PHOTO" | tail -3 | tr '\n' ' ')"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $RUNS rounds${KV_BENCH_NICE:+ at niceness $KV_BENCH_NICE}"

NICE=()
[ -n "${KV_BENCH_NICE:-}" ] && NICE=(nice -n "$KV_BENCH_NICE")
"${NICE[@]}" python3 "$ROOT/bench/cli/sidebyside.py" "$RUNS" "$WORK/times.json" \
  "job=$KV $PHOTO" \
  "djpeg=djpeg -outfile /dev/null $PHOTO" \
  "job progressive=$KV $PROGRESSIVE" \
  "djpeg progressive=djpeg -outfile /dev/null $PROGRESSIVE" \
  "job turned=$KV --rotate right $PHOTO" \
  "job oriented=$KV $ORIENTED" \
  "job 100 MP=$KV $LARGE" \
  "job 100 MP turned=$KV --rotate right $LARGE" \
  "djpeg -bmp=djpeg -bmp -outfile /dev/null $PHOTO" \
  "ImageMagick=convert $PHOTO -resize 1400x1050 -unsharp 0x1.75+0.5+0 -define jpeg:extent=300KB $WORK/out/magick.jpg" \
  "vips thumbnail=vips thumbnail $PHOTO $WORK/out/vips.jpg 1400 --height 1050"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$WORK/times.json" "$RUNS" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))
med = lambda name, key: statistics.median(s[key] for s in runs[name])
peak = lambda name: max(s["peak_kb"] for s in runs[name]) / 1024

print(f"\n{'command':18} {'median ms':>9} {'min ms':>7} {'max ms':>7} {'cpu ms':>7} {'peak MiB':>8}")
for name, samples in runs.items():
    walls = [s["wall"] * 1000 for s in samples]
    print(f"{name:18} {med(name, 'wall')*1000:9.0f} {min(walls):7.0f} {max(walls):7.0f} "
          f"{med(name, 'cpu')*1000:7.0f} {peak(name):8.1f}")

targets = [
    ("job / djpeg, 20 MP baseline", "job", "djpeg", 1.3),
    ("job / djpeg, 20 MP progressive", "job progressive", "djpeg progressive", 1.15),
    ("turned / unturned job, 20 MP", "job turned", "job", 1.3),
    ("oriented (EXIF 6) / upright job, 20 MP", "job oriented", "job", 1.3),
    ("turned / unturned job, 100 MP", "job 100 MP turned", "job 100 MP", 1.3),
]
print(f"\n{'ratio (medians of ' + sys.argv[2] + ' interleaved rounds)':40} {'wall':>6} {'cpu':>6} {'target':>7}")
rows = []
for label, a, b, target in targets:
    wall, cpu = med(a, "wall") / med(b, "wall"), med(a, "cpu") / med(b, "cpu")
    verdict = "met" if wall <= target else "MISSED"
    print(f"{label:40} {wall:6.2f} {cpu:6.2f} {'<= ' + str(target):>7} {verdict}")
    rows.append((label, wall, cpu, f"<= {target}"))
mem = peak("job 100 MP turned") / peak("job 100 MP")
print(f"{'turned / unturned peak memory, 100 MP':40} {mem:6.2f} {'':6} {'<= 2':>7} "
      f"{'met' if mem <= 2 else 'MISSED'}")
rows.append(("turned / unturned peak memory, 100 MP", mem, None, "<= 2"))
base = med("job", "wall")
for peer in ("djpeg -bmp", "ImageMagick", "vips thumbnail"):
    rows.append((f"{peer} / job, 20 MP", med(peer, "wall") / base,
                 med(peer, "cpu") / med("job", "cpu"), ""))

print("\nFor the README (wall and processor-time ratios of medians):\n")
print("| measured side by side | wall | cpu | target |")
print("|---|---|---|---|")
for label, wall, cpu, target in rows:
    print(f"| {label} | {wall:.2f} | {'' if cpu is None else f'{cpu:.2f}'} | {target} |")
print("\n| command | median ms | cpu ms | peak MiB |")
print("|---|---|---|---|")
for name in runs:
    print(f"| {name} | {med(name, 'wall')*1000:.0f} | {med(name, 'cpu')*1000:.0f} | {peak(name):.1f} |")
PY
