#!/bin/sh
# Builds the libFuzzer targets for the picture decoders and the EXIF and colour profile readers with
# clang and runs each for a while.
#   tests/fuzz/run.sh [seconds per target, default 120] [work folder, default build-fuzz]
# Seeds are written fresh by make_corpus; findings (crash-*, leak-*, timeout-*) land in the work
# folder's jpeg/, bmp/, exif/ and icc/ subfolders. Not part of `make test`.
set -eu
SECONDS_EACH=${1:-120}
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WORK=${2:-$ROOT/build-fuzz}
CXX=${CXX:-clang++}
mkdir -p "$WORK/obj" "$WORK/seeds/jpeg" "$WORK/seeds/bmp" "$WORK/seeds/exif" "$WORK/seeds/icc" \
         "$WORK/corpus/jpeg" "$WORK/corpus/bmp" "$WORK/corpus/exif" "$WORK/corpus/icc" \
         "$WORK/jpeg" "$WORK/bmp" "$WORK/exif" "$WORK/icc"

FLAGS="-std=c++20 -O1 -g -fno-omit-frame-pointer -I$ROOT"
SAN="-fsanitize=fuzzer-no-link,address,undefined"
CORE="imaging/Raster.cpp imaging/JpegCodec.cpp imaging/BmpDecode.cpp imaging/PictureFile.cpp platform/Files.cpp
      imaging/ExifBlock.cpp imaging/ColourProfile.cpp imaging/JpegMarkers.cpp imaging/Orientation.cpp
      imaging/Rotate.cpp imaging/Parallel.cpp platform/Memory.cpp"
OBJS=""
for src in $CORE; do
  obj="$WORK/obj/$(basename "$src" .cpp).o"
  $CXX $FLAGS $SAN -c "$ROOT/$src" -o "$obj"
  OBJS="$OBJS $obj"
done
for target in Jpeg Bmp Exif Icc; do
  $CXX $FLAGS -fsanitize=fuzzer,address,undefined "$ROOT/tests/fuzz/Fuzz$target.cpp" $OBJS -ljpeg -llcms2 \
    -o "$WORK/fuzz_$(echo $target | tr A-Z a-z)"
done
$CXX $FLAGS "$ROOT/tests/fuzz/MakeCorpus.cpp" "$ROOT/tests/decode/PictureMakers.cpp" -ljpeg -o "$WORK/make_corpus"
"$WORK/make_corpus" "$WORK/seeds/jpeg" "$WORK/seeds/bmp"

status=0
for target in jpeg bmp exif icc; do
  echo "== fuzz_$target for $SECONDS_EACH s"
  (cd "$WORK/$target" && UBSAN_OPTIONS=halt_on_error=1 "$WORK/fuzz_$target" -max_total_time="$SECONDS_EACH" \
     -max_len=65536 -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
     "$WORK/corpus/$target" "$WORK/seeds/$target") || status=1
done
exit $status
