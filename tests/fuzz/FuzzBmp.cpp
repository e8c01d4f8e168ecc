// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the BMP decoder must give a picture or a KvError.
#include <cstddef>
#include <cstdint>

#include "imaging/BmpDecode.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    kv::Bitmap b = kv::DecodeBmp(data, size, 1'000'000);
    volatile uint8_t sink = b.Data()[size_t(b.Height() - 1) * b.BytesPerLine()];
    (void)sink;
  } catch (const kv::KvError&) {
  }
  return 0;
}
