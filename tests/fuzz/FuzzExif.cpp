// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as an EXIF block (the TIFF structure after "Exif\0\0") must read as a
// block or as damaged, nothing else; a block that reads must rewrite, as an entry keeps it, into a
// block that reads again with orientation 1 and no GPS directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "imaging/ExifBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto block = kv::ReadExif(data, size);
  if (!block) return 0;
  (void)kv::ExifOrientation(*block);
  const std::vector<uint8_t> entry = kv::WriteExif(kv::EntryExif(*block, 640, 480));
  const auto again = kv::ReadExif(entry.data(), entry.size());
  if (!again || kv::ExifOrientation(*again) != 1 || !again->gps.empty()) std::abort();
  return 0;
}
