#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The page's session, natively (bench_web_session), through the five steps on a 20-megapixel and a
# 100-megapixel photograph: peak memory (/usr/bin/time's maximum resident size) of the session
# that takes the file's bytes and holds the whole picture ("whole", as the page did) against the
# one that reads the file in place and holds a copy reduced for a 1920 x 1080 screen ("held"), with
# the native kestrovane-cli for the same steps beside them. All three must write the same entry.
# Every round runs each command once, in turn; the report gives the largest peak of the rounds and
# the ratios, measured in this one run. Then the same in chromium (page-memory.mjs): the size the
# module's WebAssembly memory has grown to, whole against held.
# Usage: bench/web/session-memory.sh   KV_BENCH_RUNS rounds (default 3); KV_BENCH_DIR keeps the
# photographs (made once). Not part of make test.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
WORK="${KV_BENCH_DIR:-/tmp/kestrovane-session-bench}"
RUNS="${KV_BENCH_RUNS:-3}"
TOOLS="$BUILD/bench/tools"
cmake --build "$BUILD" --target kestrovane-cli bench_web_photo bench_web_session -j "${JOBS:-4}" \
  >/dev/null
mkdir -p "$WORK"

RULES="$WORK/kestrovane.txt"
printf '%s\r\n' 'width <= 1400 pixels' 'height <= 1050 pixels' 'file size <= 300 kilobytes' \
  'file name format = Format : #M_#N_#T' '#M = Member number : #member' \
  '#N = Entry number : #number/2' '#T = Title : #title' > "$RULES"

peak() {  # the command's maximum resident size in KiB
  /usr/bin/time -f '%M' -o "$WORK/peak" "$@" >/dev/null
  cat "$WORK/peak"
}

printf '%-8s %-7s %9s\n' picture run 'peak MiB'
declare -A PEAK
for size in 20:5472x3648 100:12240x8160; do
  mp=${size%%:*}
  dims=${size#*:}
  w=${dims%x*} h=${dims#*x}
  photo="$WORK/photo-${mp}mp.jpg"
  [ -s "$photo" ] || "$TOOLS/bench_web_photo" "$photo" "$w" "$h"
  # The driver's crop: a tenth off each side of the picture turned right (h x w).
  crop="$((h / 10)),$((w / 10)),$((h - h / 10)),$((w - w / 10))"
  for run in whole held cli; do
    out="$WORK/$run-$mp"
    rm -rf "$out" && mkdir -p "$out"
    PEAK[$run-$mp]=0
    for ((i = 0; i < RUNS; i++)); do
      if [ $run = cli ]; then
        kb=$(peak "$BUILD/kestrovane-cli" --rules "$RULES" --no-user-data --member 1234 \
          --set '#N=01' --rotate right --crop "$crop" --sharpen low --overwrite --out "$out" \
          "$photo")
      else
        kb=$(peak "$TOOLS/bench_web_session" $run "$photo" "$RULES" "$out")
      fi
      [ "$kb" -gt "${PEAK[$run-$mp]}" ] && PEAK[$run-$mp]=$kb
    done
    printf '%-8s %-7s %9.1f\n' "${mp} MP" $run "$(awk "BEGIN { print ${PEAK[$run-$mp]} / 1024 }")"
  done
  cmp "$WORK/whole-$mp/entry.jpg" "$WORK/held-$mp/entry.jpg"
  cmp "$WORK/held-$mp/entry.jpg" "$WORK/cli-$mp/1234_01_photo-${mp}mp.jpg"
  echo "same entry bytes: whole, held and kestrovane-cli, ${mp} MP"
done

echo
echo "| picture | whole / held | held / kestrovane-cli |"
echo "|---|---|---|"
for mp in 20 100; do
  printf '| %s MP | %.1f | %.2f |\n' $mp \
    "$(awk "BEGIN { print ${PEAK[whole-$mp]} / ${PEAK[held-$mp]} }")" \
    "$(awk "BEGIN { print ${PEAK[held-$mp]} / ${PEAK[cli-$mp]} }")"
done

# The same in chromium, when the browser edition and the browser test's modules are built.
MODULES="$BUILD/web-browser-test"
if [ -f "$BUILD/web/kestrovane.wasm" ] && [ -d "$MODULES/node_modules/puppeteer-core" ]; then
  echo
  node "$ROOT/bench/web/page-memory.mjs" "$BUILD/web" "$MODULES" "$WORK" "$WORK/photo-20mp.jpg" \
    "$WORK/photo-100mp.jpg"
  for mp in 20 100; do
    cmp "$WORK/photo-${mp}mp-page.jpg" "$WORK/cli-$mp/1234_01_photo-${mp}mp.jpg"
    echo "same entry bytes: chromium and kestrovane-cli, ${mp} MP"
  done
else
  echo "chromium: skipped (make web, then the browser test once, build what it needs)"
fi
