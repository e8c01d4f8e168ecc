// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture of smooth gradients with grain, which compresses as a photograph does: its JPEG size
// moves with the quality as a photo's does.
#include <algorithm>
#include <random>

#include "imaging/Raster.h"

namespace kv::test {

inline Bitmap PhotoLike(int width, int height, unsigned seed, int grain = 32) {
  Bitmap b(width, height);
  std::mt19937 rng(seed);
  int bpp = 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = RowAddress(b, y, bpp);
    for (int x = 0; x < width; ++x) {
      const int g = int(rng() % unsigned(grain)) - grain / 2;
      row[3 * x + 0] = uint8_t(std::clamp(x * 255 / width + g, 0, 255));
      row[3 * x + 1] = uint8_t(std::clamp(y * 255 / height + g, 0, 255));
      row[3 * x + 2] = uint8_t(std::clamp((x + y) * 128 / (width + height) + 64 + g, 0, 255));
    }
  }
  return b;
}

}  // namespace kv::test
