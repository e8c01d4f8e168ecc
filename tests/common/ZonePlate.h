// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A zone plate (rings whose frequency grows with the distance from the centre, reaching the
// picture's Nyquist frequency at the corners) and the figure that measures how much of it a
// reduction aliases: the RMS deviation from flat grey of the output pixels whose rings are finer
// than the output can hold (the ideal reduction leaves them flat).
#include <cmath>
#include <cstdint>
#include <numbers>

#include "imaging/Raster.h"

namespace kv::test {

inline double ZonePlateScale(int width, int height) {
  return 2 * std::hypot(width / 2.0, height / 2.0);  // the frequency at r is r / scale
}

inline Bitmap ZonePlate(int width, int height) {
  Bitmap b(width, height);
  const double scale = ZonePlateScale(width, height);
  int bpp = 0;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = RowAddress(b, y, bpp);
    for (int x = 0; x < width; ++x) {
      const double dx = x + 0.5 - width / 2.0, dy = y + 0.5 - height / 2.0;
      const double v = 127.5 + 127.5 * std::cos(std::numbers::pi * (dx * dx + dy * dy) / scale);
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = uint8_t(std::lround(v));
    }
  }
  return b;
}

// Over the output pixels whose source rings are above 1.25 times the output's Nyquist frequency.
inline double AliasingFigure(const Bitmap& fitted, int sourceWidth, int sourceHeight) {
  const double scale = ZonePlateScale(sourceWidth, sourceHeight);
  const double fx = double(sourceWidth) / fitted.Width(),
               fy = double(sourceHeight) / fitted.Height();
  const double nyquist = 0.5 / std::max(fx, fy);  // in cycles per source pixel
  double sum = 0;
  long count = 0;
  int bpp = 0;
  for (int i = 0; i < fitted.Height(); ++i) {
    const uint8_t* row = RowAddress(fitted, i, bpp);
    for (int j = 0; j < fitted.Width(); ++j) {
      const double dx = (j + 0.5) * fx - sourceWidth / 2.0,
                   dy = (i + 0.5) * fy - sourceHeight / 2.0;
      if (std::hypot(dx, dy) / scale <= 1.25 * nyquist) continue;
      const double d = row[j * bpp + 1] - 127.5;
      sum += d * d;
      ++count;
    }
  }
  return count ? std::sqrt(sum / double(count)) : 0;
}

}  // namespace kv::test
