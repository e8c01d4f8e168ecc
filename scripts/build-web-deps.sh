#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libjpeg-turbo and lcms2 for WebAssembly from Debian's source packages, the versions the
# desktop build links, into DEPS (default build/web-deps): DEPS/include and DEPS/lib, static.
# libjpeg's SIMD hooks are ours (src/web/jpeg/JpegSimd128.c, WebAssembly SIMD128, the same bytes as
# its C routines) in place of its jsimd_none.c. A second run finds them built and does nothing (it
# only puts the hooks in again when their source changed). Needs `scripts/install-deps.sh web`.
set -euo pipefail
deps=$(realpath -m "${1:-build/web-deps}")
jobs=${JOBS:-4}
simd_src="$(cd "$(dirname "$0")/.." && pwd)/src/web/jpeg/JpegSimd128.c"
simd_sum=$(sha256sum "$simd_src" | cut -d' ' -f1)
export NODE_PATH=/usr/share/nodejs
if [ -f "$deps/lib/libjpeg.a" ] && [ -f "$deps/lib/liblcms2.a" ] && [ -f "$deps/include/lcms2.h" ] &&
  [ "$(cat "$deps/lib/jpeg-simd.sha256" 2>/dev/null)" = "$simd_sum" ]; then
  exit 0
fi
mkdir -p "$deps/src" "$deps/include" "$deps/lib"
cd "$deps/src"

# The source packages with Debian's patches applied, of the versions installed for the desktop
# build (any when that one is no longer offered); fetched again only when missing.
fetch() {  # source package, binary package built from it
  local version
  version=$(dpkg-query -W -f='${source:Version}' "$2" 2>/dev/null || true)
  apt-get source "$1${version:+=$version}" || apt-get source "$1"
}
ls -d libjpeg-turbo-*/ >/dev/null 2>&1 || fetch libjpeg-turbo libjpeg62-turbo-dev
ls -d lcms2-*/ >/dev/null 2>&1 || fetch lcms2 liblcms2-dev
jpeg_src=$(ls -d "$deps"/src/libjpeg-turbo-*/ | head -1)
lcms_src=$(ls -d "$deps"/src/lcms2-*/ | head -1)

# CMake's type-size checks misread this emscripten's sizes (wasm32), so they are given. Built once
# (a copy of the folder made elsewhere is used as it is).
if [ ! -f "$deps/src/jpeg-build/libjpeg.a" ]; then
  rm -rf "$deps/src/jpeg-build"
  emcmake cmake -S "$jpeg_src" -B "$deps/src/jpeg-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSIZE_T=4 -DUNSIGNED_LONG=4 \
    -DWITH_SIMD=0 -DENABLE_SHARED=0 -DWITH_TURBOJPEG=0 >/dev/null
  cmake --build "$deps/src/jpeg-build" --target jpeg-static -j "$jobs" >/dev/null
fi
# The library as built keeps jsimd_none.c's "no SIMD" answers; the copy used gets our hooks.
emcc -O3 -msimd128 -Wall -I"$jpeg_src" -I"$deps/src/jpeg-build" -c "$simd_src" \
  -o "$deps/src/jpeg-build/jpeg-simd128.o"
cp "$deps/src/jpeg-build/libjpeg.a" "$deps/lib/libjpeg.a.new"
emar d "$deps/lib/libjpeg.a.new" jsimd_none.c.o
emar rcs "$deps/lib/libjpeg.a.new" "$deps/src/jpeg-build/jpeg-simd128.o"
mv "$deps/lib/libjpeg.a.new" "$deps/lib/libjpeg.a"
echo "$simd_sum" > "$deps/lib/jpeg-simd.sha256"
cp "$deps/src/jpeg-build/jconfig.h" "$jpeg_src"/{jpeglib.h,jmorecfg.h,jerror.h} "$deps/include/"
[ -f "$deps/lib/liblcms2.a" ] && [ -f "$deps/include/lcms2.h" ] && exit 0

# lcms2's configure predates emscripten; its library is its src/ files, built as they are. One
# thread, so no locking.
rm -rf "$deps/src/lcms-build"  # no object of an earlier version or run goes into the archive
mkdir -p "$deps/src/lcms-build"
for c in "$lcms_src"/src/*.c; do
  echo "$c"
done | xargs -P "$jobs" -I{} sh -c 'emcc -O3 -DCMS_NO_PTHREADS=1 -I"$1/include" -c "$2" -o "$3/$(basename "$2" .c).o"' \
  _ "$lcms_src" {} "$deps/src/lcms-build"
rm -f "$deps/lib/liblcms2.a"
emar rcs "$deps/lib/liblcms2.a" "$deps"/src/lcms-build/*.o
cp "$lcms_src/include/lcms2.h" "$deps/include/"
echo "WebAssembly libjpeg and lcms2 in $deps"
