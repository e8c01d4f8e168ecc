# SPDX-License-Identifier: GPL-3.0-or-later
# libjpeg and lcms2 for WebAssembly, built from Debian's source packages into KV_WEB_DEPS by
# scripts/build-web-deps.sh, as the targets and variables the core links against. One thread: the
# core starts none (its fallbacks run everything on the calling thread).
foreach(lib jpeg lcms2)
  if(NOT EXISTS "${KV_WEB_DEPS}/lib/lib${lib}.a")
    message(FATAL_ERROR "${KV_WEB_DEPS}/lib/lib${lib}.a is missing: run scripts/build-web-deps.sh")
  endif()
endforeach()
add_library(JPEG::JPEG STATIC IMPORTED)
set_target_properties(JPEG::JPEG PROPERTIES IMPORTED_LOCATION "${KV_WEB_DEPS}/lib/libjpeg.a"
                      INTERFACE_INCLUDE_DIRECTORIES "${KV_WEB_DEPS}/include")
set(LCMS2_INCLUDE_DIR "${KV_WEB_DEPS}/include")
set(LCMS2_LIBRARY "${KV_WEB_DEPS}/lib/liblcms2.a")
add_library(Threads::Threads INTERFACE IMPORTED)

# Exceptions carry the program's messages out of the core, so they are on everywhere, as wasm's
# own exception handling (far cheaper than emulating them in JavaScript).
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
# WebAssembly's 128-bit vectors (every current browser and node has them): the compiler vectorises
# the sharpening's and the fit's loops with them. Floating-point steps stay one IEEE operation each
# (there is no fused multiply-add), so the bytes are the same. With -msse2 emscripten turns SSE2
# intrinsics into them, so the core's integer SSE2 paths (the Lanczos fit, the best mode's DCT,
# the sharpening), the desktop build's own, run here too: the same bytes by the same steps.
add_compile_options(-msimd128 -msse2)
