#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang through CMake (-DKV_FUZZ=ON) and runs each for a while on
# a fresh seed corpus.
#   tests/fuzz/run.sh [seconds per target, default 120] [work folder, default build-fuzz]
# Findings (crash-*, leak-*, timeout-*) land in the work folder's findings/<target>/; replay one
# with build-fuzz/fuzz/fuzz_<target> <file>. Not part of `make test`; .ci/run runs it briefly.
set -eu
SECONDS_EACH=${1:-120}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=${2:-$ROOT/build-fuzz}
TARGETS="jpeg bmp rules user_data shell_link command_line cli_options exif icc decode_paths"

cmake -S "$ROOT" -B "$WORK" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DKV_FUZZ=ON -DKV_BUILD_TESTS=OFF -DKV_BUILD_BENCH=OFF \
  -DKV_PCH=OFF >/dev/null
cmake --build "$WORK" --target fuzz_targets -j "${JOBS:-2}"

SEEDS=$WORK/seeds
rm -rf "$SEEDS"
for target in $TARGETS; do mkdir -p "$SEEDS/$target" "$WORK/corpus/$target" "$WORK/findings/$target"; done
"$WORK/fuzz/make_corpus" "$SEEDS/jpeg" "$SEEDS/bmp" "$SEEDS/decode_paths"
"$WORK/fuzz/make_seeds" "$SEEDS"

status=0
for target in $TARGETS; do
  echo "== fuzz_$target for $SECONDS_EACH s"
  (cd "$WORK/findings/$target" && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
     "$WORK/fuzz/fuzz_$target" -max_total_time="$SECONDS_EACH" -max_len=65536 -timeout=10 \
     -rss_limit_mb=2560 -print_final_stats=1 "$WORK/corpus/$target" "$SEEDS/$target") || status=1
done
exit $status
