#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kestrovane-cli compiled to WebAssembly and run by node (build/web/kestrovane-cli.mjs) against
# the native kestrovane-cli, side by side on 20-megapixel photographs: the whole entry job (fit
# within 1400 x 1050, sharpen low, save within 300 kilobytes), in the default and the best-quality
# mode, baseline and progressive. Every round runs each command once, in turn
# (bench/cli/sidebyside.py), so that a busy machine slows them all alike; the report gives the
# medians, the time ratios (target: at most 2.5) and the peak memory ratios (target: at most 2),
# and checks that both wrote the same entry bytes.
# Usage: bench/web/compare.sh   (builds what is missing: `make build`, `make web`)
# KV_BENCH_RUNS rounds (default 5); KV_BENCH_DIR keeps the photographs (made once);
# KV_WEB_BEFORE names another build's kestrovane-cli.mjs, run in the same rounds (default mode) to
# give a change's before and after in one run. Not part of make test.
#
# Figures (web / native, 20 MP; one run of 11 rounds on a shared 15-core machine, load about 9,
# with KV_WEB_BEFORE the build before the fit's weights took exact double arithmetic):
#                  wall  cpu   memory        before
#   default        4.47  4.08  4.98          4.97  4.48  4.92  (after / before: 0.90, cpu 0.91)
#   best quality   4.31  2.07  2.32
#   progressive    2.37  2.58  1.91
# Other runs of the default job's before and after, 9 to 15 rounds, load 9 to 15: after / before
# wall 0.85 to 0.98 (cpu 0.87 to 1.02); a busy machine moves these figures by more than the
# change, so only the ratios in one run compare. Earlier (9 rounds, load 27 to 31): default 3.90,
# best 3.29, progressive 2.21 wall.
# node alone: 115 ms, 39.3 MiB; node with the module started and no picture: 195 ms, 54 MiB.
# Met: progressive, time and memory. Not met: default and best, time and memory. Where the web
# run goes (node --cpu-prof on a build linked with --profiling-funcs): default, about 480 ms:
# libjpeg's decoding 33 % (its Huffman decoding alone 17 %, which has no vector form; the inverse
# DCT, upsampling and colour conversions are SIMD128 hooks, src/web/jpeg), the bilinear fit 23 %
# (its weights in software extended precision, which the desktop build gets from the x87 unit),
# node's and the module's start 20 %, encoding 12 %, sharpening 7 %; best, about 710 ms: the
# size search and trellis 48 %, decoding 23 %, start 15 %, the Lanczos fit 6 %. The native
# default run takes about 160 ms in all, little more than node's start, and the native runs use
# more than one thread (best: 1.7 times its wall time in processor time), which the
# single-threaded page has not: the cpu column is the fairer comparison. Memory: node with the
# module started is already more than three times the native default run's peak (16.5 MiB), so
# the default mode cannot reach 2 under node; beyond that start the best mode needs 1.6 times
# native. V8's options (lazy compilation, no Liftoff, tier-up budget, eager tier-up, smaller
# young generation) measured no better.
# Since then the fit's weights come from exact double arithmetic, with the software extended path
# only near a rounding tie: for this photograph's fit the weights take 0.38 of their time under
# node (about 26 against 68 ms: bench_weights' loop built by em++ -O3 and run by node, once), so
# by that estimate the fit is about 15 % of the default run now.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
WORK="${KV_BENCH_DIR:-/tmp/kestrovane-web-bench}"
RUNS="${KV_BENCH_RUNS:-5}"
NATIVE="$BUILD/kestrovane-cli"
WEB="$BUILD/web/kestrovane-cli.mjs"
mkdir -p "$WORK/native" "$WORK/web"

[ -x "$NATIVE" ] && [ -x "$BUILD/bench/tools/bench_web_photo" ] ||
  cmake --build "$BUILD" --target kestrovane-cli bench_web_photo -j "${JOBS:-4}" >/dev/null
[ -f "$WEB" ] || make -C "$ROOT" web BUILD="$BUILD" >/dev/null

PHOTO="$WORK/photo-20mp.jpg"
PROGRESSIVE="$WORK/photo-20mp-progressive.jpg"
[ -s "$PHOTO" ] || "$BUILD/bench/tools/bench_web_photo" "$PHOTO" 5472 3648
[ -s "$PROGRESSIVE" ] || "$BUILD/bench/tools/bench_web_photo" "$PROGRESSIVE" 5472 3648 progressive

RULES="$WORK/kestrovane.txt"
printf '%s\r\n' 'width <= 1400 pixels' 'height <= 1050 pixels' 'file size <= 300 kilobytes' \
  'file name format = Format : #M_#N_#T' '#M = Member number : #member' \
  '#N = Entry number : #number/2' '#T = Title : #title' > "$RULES"

OPTS="--rules $RULES --no-user-data --member 1234 --set=#N=01 --sharpen low --overwrite"
N="$NATIVE $OPTS --out $WORK/native"
W="$WEB $OPTS --out $WORK/web"

# The same bytes first: one run of each, entries compared.
for mode in "" "--best"; do
  for p in "$PHOTO" "$PROGRESSIVE"; do
    $N $mode "$p" >/dev/null
    $W $mode "$p" >/dev/null
    name=$(basename "$p" .jpg)
    if cmp -s "$WORK/native/1234_01_$name.jpg" "$WORK/web/1234_01_$name.jpg"; then
      echo "same entry bytes: $name ${mode:-default}"
    else
      echo "DIFFERENT entry bytes: $name ${mode:-default}"
      exit 1
    fi
  done
done
BEFORE=()
if [ -n "${KV_WEB_BEFORE:-}" ]; then
  mkdir -p "$WORK/before"
  $N "$PHOTO" >/dev/null  # the default entry again: the loop above ends with the best one
  node $KV_WEB_BEFORE $OPTS --out "$WORK/before" "$PHOTO" >/dev/null
  cmp -s "$WORK/native/1234_01_photo-20mp.jpg" "$WORK/before/1234_01_photo-20mp.jpg" &&
    echo "same entry bytes: photo-20mp default, web before" ||
    echo "DIFFERENT entry bytes: photo-20mp default, web before (kept in the figures)"
  BEFORE=("web before=node $KV_WEB_BEFORE $OPTS --out $WORK/before $PHOTO")
fi
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $RUNS rounds"

python3 "$ROOT/bench/cli/sidebyside.py" "$RUNS" "$WORK/times.json" \
  "native=$N $PHOTO" \
  "web=$W $PHOTO" \
  "native best=$N --best $PHOTO" \
  "web best=$W --best $PHOTO" \
  "native progressive=$N $PROGRESSIVE" \
  "web progressive=$W $PROGRESSIVE" \
  "node alone=node -e 0" \
  "${BEFORE[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$WORK/times.json" "$RUNS" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))
med = lambda name, key: statistics.median(s[key] for s in runs[name])
peak = lambda name: max(s["peak_kb"] for s in runs[name]) / 1024

print(f"\n{'command':20} {'median ms':>9} {'cpu ms':>7} {'peak MiB':>8}")
for name in runs:
    print(f"{name:20} {med(name, 'wall')*1000:9.0f} {med(name, 'cpu')*1000:7.0f} {peak(name):8.1f}")

print(f"\n{'web / native, 20 MP (medians of ' + sys.argv[2] + ' rounds)':44} {'wall':>6} {'cpu':>6} {'memory':>7}")
rows = []
for label, suffix in (("default", ""), ("best quality", " best"), ("progressive", " progressive")):
    a, b = "web" + suffix, "native" + suffix
    wall, cpu = med(a, "wall") / med(b, "wall"), med(a, "cpu") / med(b, "cpu")
    mem = peak(a) / peak(b)
    verdict = ("met" if wall <= 2.5 else "MISSED") + " / " + ("met" if mem <= 2 else "MISSED")
    print(f"{label:44} {wall:6.2f} {cpu:6.2f} {mem:7.2f}  time <= 2.5, memory <= 2: {verdict}")
    rows.append((label, wall, cpu, mem))
if "web before" in runs:
    wall, cpu = med("web before", "wall") / med("native", "wall"), med("web before", "cpu") / med("native", "cpu")
    mem = peak("web before") / peak("native")
    print(f"{'default, web before':44} {wall:6.2f} {cpu:6.2f} {mem:7.2f}")
    print(f"{'default, web after / web before':44} {med('web', 'wall') / med('web before', 'wall'):6.3f}"
          f" {med('web', 'cpu') / med('web before', 'cpu'):6.3f}")
# The page starts node's part once (the browser's engine) and keeps its module: the job's own share
# is what the node run takes beyond node starting and ending.
base_wall, base_mem = med("node alone", "wall"), peak("node alone")
print(f"\n{'the same beyond node alone (' + str(round(base_wall * 1000)) + ' ms, ' + str(round(base_mem, 1)) + ' MiB)':44} {'wall':>6} {'':6} {'memory':>7}")
job_rows = []
for label, suffix in (("default", ""), ("best quality", " best"), ("progressive", " progressive")):
    a, b = "web" + suffix, "native" + suffix
    wall = (med(a, "wall") - base_wall) / med(b, "wall")
    mem = (peak(a) - base_mem) / peak(b)
    print(f"{label:44} {wall:6.2f} {'':6} {mem:7.2f}")
    job_rows.append((label, wall, mem))
print("\n| web / native, 20 MP | wall | cpu | peak memory | wall beyond node alone | memory beyond node alone |")
print("|---|---|---|---|---|---|")
for (label, wall, cpu, mem), (_, job_wall, job_mem) in zip(rows, job_rows):
    print(f"| {label} | {wall:.2f} | {cpu:.2f} | {mem:.2f} | {job_wall:.2f} | {job_mem:.2f} |")
PY
