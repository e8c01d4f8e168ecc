// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the streamed path (every way kestrovane-cli reads a JPEG) and the window's
// whole-picture load must agree on any bytes: both give a picture or both refuse. A disagreement
// traps. The pixel cap is lower than the program's so that each run stays quick.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "DecodePaths.h"
#include "FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int64_t kCap = 1'000'000;
  const std::string path = kv::fuzz::AsFile(data, size, ".jpg");
  const std::string whole = kv::test::WholeVerdict(path, kCap);
  for (kv::test::StreamWay way : kv::test::kStreamWays) {
    const std::string streamed = kv::test::StreamedVerdict(path, kCap, way);
    if (whole.empty() != streamed.empty()) {
      std::fprintf(stderr, "way %d: whole \"%s\", streamed \"%s\"\n", int(way), whole.c_str(),
                   streamed.c_str());
      __builtin_trap();
    }
  }
  return 0;
}
