#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Best quality against the default mode on the whole headless job (fit within 1400 x 1050, sharpen
# low, save within 300 kilobytes), side by side in one run: every round runs both once, in turn
# (bench/cli/sidebyside.py), and the report gives the medians and their ratio, whose goal is at
# most 1.5. With KV_CALLGRIND=1 it also counts each job's instructions under callgrind (steady on
# a busy machine, where wall times are not; the two threads' counts add up, so the count is the
# processor work, not the wall time of two cores).
# Usage: bench/quality/jobtime.sh [picture.jpg] [build folder]
#   picture: default /tmp/kestrovane-bench/photo-20mp.jpg, the 20-megapixel photograph that
#   bench/cli/compare.sh makes; a folder names every JPEG in it (e.g. compare.sh's photographs,
#   /tmp/kestrovane-quality/photos), each timed on its own and a table of all at the end.
#   KV_BENCH_RUNS rounds (default 15); KV_BENCH_NICE runs them at that niceness (as root, -10
#   gives them the cores of a machine busy with other work).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
PICTURES="${1:-/tmp/kestrovane-bench/photo-20mp.jpg}"
BUILD="${2:-$ROOT/build}"
RUNS="${KV_BENCH_RUNS:-15}"
if [ -d "$PICTURES" ]; then
  PHOTOS=("$PICTURES"/*.jpg)
else
  PHOTOS=("$PICTURES")
fi
for photo in "${PHOTOS[@]}"; do
  if [ ! -s "$photo" ]; then
    echo "No picture $photo: run bench/cli/compare.sh once to make it, or name a JPEG" >&2
    exit 1
  fi
done
if [ ! -x "$BUILD/kestrovane-cli" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" --target kestrovane-cli -j2 >/dev/null
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
printf '%s\r\n' 'width <= 1400 pixels' 'height <= 1050 pixels' 'file size <= 300 kilobytes' \
  'file name format = Format : #M_#T' '#M = Member number : #member' '#T = Title : #title' \
  > "$WORK/rules.txt"
KV="$BUILD/kestrovane-cli --rules $WORK/rules.txt --no-user-data --member 1 --sharpen low --overwrite --out $WORK"

NICE=()
[ -n "${KV_BENCH_NICE:-}" ] && NICE=(nice -n "$KV_BENCH_NICE")
for PHOTO in "${PHOTOS[@]}"; do
  name="$(basename "$PHOTO" .jpg)"
  echo "== $name"
  echo "best: $($KV --best --log "$PHOTO" | grep -c '^FILE .* SAVED [0-9]') trials," \
    "$($KV --best --log "$PHOTO" | grep '^BEST QUALITY')"
  echo "load before: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; $RUNS rounds"
  "${NICE[@]}" python3 "$ROOT/bench/cli/sidebyside.py" "$RUNS" "$WORK/times.json" \
    "default=$KV $PHOTO" "best=$KV --best $PHOTO"
  echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
  python3 - "$WORK/times.json" "$name" >>"$WORK/table" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))
med = lambda name, key: statistics.median(s[key] for s in runs[name])
for name in runs:
    print(f"{name:8} median {med(name, 'wall') * 1000:5.0f} ms wall, {med(name, 'cpu') * 1000:5.0f} ms cpu",
          file=sys.stderr)
wall = med("best", "wall") / med("default", "wall")
cpu = med("best", "cpu") / med("default", "cpu")
print(f"best / default: {wall:.2f} wall, {cpu:.2f} cpu (goal: at most 1.5 wall) "
      f"{'met' if wall <= 1.5 else 'MISSED'}", file=sys.stderr)
print(f"| {sys.argv[2]} | {med('default', 'wall') * 1000:.0f} | {med('best', 'wall') * 1000:.0f} "
      f"| {wall:.2f} | {cpu:.2f}", end="")
PY
  if [ "${KV_CALLGRIND:-}" = 1 ] && command -v valgrind >/dev/null; then
    counts=()
    for mode in default best; do
      flag=(); [ "$mode" = best ] && flag=(--best)
      valgrind --tool=callgrind --callgrind-out-file="$WORK/cg.$mode" $KV "${flag[@]}" "$PHOTO" \
        >/dev/null 2>"$WORK/cg.$mode.log"
      counts+=("$(sed -n 's/.*refs: *//p' "$WORK/cg.$mode.log" | tr -d ,)")
      echo "$mode instructions: ${counts[-1]}"
    done
    python3 -c "import sys; d, b = map(int, sys.argv[1:]); print(f' | {d / 1e9:.2f} | {b / 1e9:.2f} | {b / d:.2f}', end='')" \
      "${counts[@]}" >>"$WORK/table"
  fi
  echo " |" >>"$WORK/table"
done
if [ "${#PHOTOS[@]}" -gt 1 ]; then
  echo
  if [ "${KV_CALLGRIND:-}" = 1 ]; then
    echo "| photo | default ms | best ms | wall ratio | cpu ratio | default G instr | best G instr | instr ratio |"
    echo "|---|---|---|---|---|---|---|---|"
  else
    echo "| photo | default ms | best ms | wall ratio | cpu ratio |"
    echo "|---|---|---|---|---|"
  fi
  cat "$WORK/table"
fi
