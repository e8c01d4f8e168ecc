#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests of everything that runs on more than one thread, built with ThreadSanitizer (clang,
# -DKV_TSAN=ON) and run by CTest. Any report fails the check, also one from a kestrovane-cli that
# a test starts: every report goes to a log file in the build folder, and those are printed.
#   scripts/thread-check.sh [build folder, default build-tsan]     (JOBS: parallel jobs)
# The table below is the one list of these tests: the program that holds them and their CTest
# names (a regular expression matched from the name's start).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-tsan}
JOBS=${JOBS:-$(nproc)}

table=(
  # the row feed ring: decoding ahead of the crop and fit; passing rows over; stopped by damage
  'decode_tests Pictures/StreamedFit\.'
  'decode_tests TempFolder\.(RowsReadAfterSkipped|DamagedFileFailsEvenBelow)'
  'cli_tests CliTest\.StreamedAndWholeRefuse'
  # the streamed job (MakeEntry): fit, sharpening and first trial while rows arrive, then the size
  # search; through kestrovane-cli with colour profiles and camera orientations, and the pinned
  # entries in both modes
  'workflow_tests (Recipes/EveryRecipe|MakeEntryTest)\.'
  'workflow_tests TempFolder\.SharpeningAndFirstTrialOnTheWay'
  'cli_tests Jobs/SameBytes\.'
  'cli_tests Loads/CameraPictures\.'
  'cli_tests Entries/EntryDigest\.'
  # encoding ahead on a second thread, the best-quality search, the entry writer
  'saving_tests (TrialRunner|BestSearch|EntryWriterTest)\.'
  # the parallel parts and the kept thread, and the operations shared among threads
  'imaging_tests (KeptThread|RunInParts|SharedRanges|PartsFor)\.'
  'imaging_tests (SharpenBitmap|RotateBitmap|LanczosFit|JpegFromDct|SharpenRowStream)\.'
  # colour conversion behind the decoding
  'decode_tests (Loading|All/InkJpegs|All/RowReaderKinds)\.'
)

programs=() patterns=()
for row in "${table[@]}"; do
  read -r program pattern <<<"$row"
  programs+=("$program")
  patterns+=("$pattern")
done
regex="^($(IFS='|'; echo "${patterns[*]}"))"
mapfile -t targets < <(printf '%s\n' "${programs[@]}" kestrovane-cli | sort -u)

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKV_TSAN=ON -DKV_BUILD_BENCH=OFF -DKV_PCH=OFF >/dev/null
cmake --build "$BUILD" -j "$JOBS" --target "${targets[@]}"

# A row that matches no test (one renamed or removed) fails the check rather than checking less.
status=0
for pattern in "${patterns[@]}"; do
  if ! ctest --test-dir "$BUILD" -N -R "^($pattern)" | grep -q '^Total Tests: [1-9]'; then
    echo "no test matches ^($pattern): mend the table in $0" >&2
    status=1
  fi
done

logs=$(cd "$BUILD" && pwd)/tsan-reports
rm -rf "$logs"
mkdir -p "$logs"
# No suppressions. allocator_may_return_null: a test that caps the memory sees the program's own
# error, as without the sanitizer.
options=halt_on_error=1:second_deadlock_stack=1:allocator_may_return_null=1:log_path=$logs/report
(cd "$BUILD" && QT_QPA_PLATFORM=offscreen TSAN_OPTIONS=$options \
  ctest -j "$JOBS" --timeout 300 --output-on-failure -R "$regex") || status=1
for report in "$logs"/report*; do
  [ -e "$report" ] || continue
  echo "== $report" && cat "$report"
  status=1
done
exit $status
