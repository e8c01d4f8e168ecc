// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Picture files the window tests write for themselves.
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/Raster.h"

namespace kv::test {

// The bytes of a 24-bit bottom-up BMP of the picture.
inline std::vector<uint8_t> Bmp24Bytes(const Bitmap& b) {
  const int width = b.Width(), height = b.Height();
  const uint32_t stride = uint32_t(Bitmap::StrideFor(width, 3));
  std::vector<uint8_t> f(54 + size_t(stride) * height, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, uint32_t(f.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(width));
  put32(22, uint32_t(height));
  f[26] = 1;
  f[28] = 24;
  put32(34, stride * uint32_t(height));
  for (int y = 0; y < height; ++y) {
    int bpp = 0;
    std::memcpy(&f[54 + size_t(height - 1 - y) * stride], RowAddress(b, y, bpp), size_t(width) * 3);
  }
  return f;
}

}  // namespace kv::test
