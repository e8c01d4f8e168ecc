// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The saving benchmarks' picture: 1400 x 1050 smooth shapes with fine detail and grain, sized so
// the size search has to work near 300 kb.
#include <algorithm>
#include <cmath>
#include <random>

#include "imaging/Raster.h"

namespace kv::bench {

inline const Bitmap& GrainyPhoto() {
  static const Bitmap picture = [] {
    const int w = 1400, h = 1050;
    Bitmap b(w, h);
    std::mt19937 rng(11);
    int bpp = 0;
    for (int y = 0; y < h; ++y) {
      uint8_t* row = RowAddress(b, y, bpp);
      for (int x = 0; x < w; ++x) {
        double sky = 120 + 80 * std::sin(x * 0.004) * std::cos(y * 0.003);
        double detail = 25 * std::sin(x * 0.09 + y * 0.05) * std::sin(y * 0.07);
        int grain = int(rng() % 13) - 6;
        auto px = [&](double v) { return uint8_t(std::clamp(int(v) + grain, 0, 255)); };
        row[3 * x + 0] = px(sky + detail);
        row[3 * x + 1] = px(0.8 * sky + 30 + 0.5 * detail);
        row[3 * x + 2] = px(255 - sky + detail);
      }
    }
    return b;
  }();
  return picture;
}

}  // namespace kv::bench
