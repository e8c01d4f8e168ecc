// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the JPEG decoder must give a picture or a KvError, nothing
// else (no crash, leak, hang or exit). The pixel cap is lower than the program's so that each run
// stays quick; the guard itself is the same code.
#include <cstddef>
#include <cstdint>

#include "imaging/JpegCodec.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    kv::Bitmap b = kv::DecodeJpeg(data, size, 1'000'000);
    volatile uint8_t sink = b.Data()[size_t(b.Height() - 1) * b.BytesPerLine()];
    (void)sink;
  } catch (const kv::KvError&) {
  }
  return 0;
}
