// SPDX-License-Identifier: GPL-3.0-or-later
// The working picture as the page draws it: reduced to its display, or one pixel per pixel.
#include <algorithm>
#include <utility>

#include "Session.h"
#include "SessionFiles.h"

namespace kv::web {

namespace {

// The source columns output column ox of `width` averages: at least one (a held copy may have
// fewer pixels than the size asked for).
std::pair<int, int> Columns(int ox, int sourceWidth, int width) {
  const int x0 = std::min(int(int64_t(ox) * sourceWidth / width), sourceWidth - 1);
  return {x0, std::max(int(int64_t(ox + 1) * sourceWidth / width), x0 + 1)};
}

}  // namespace

Pixels Session::Picture(int maxWidth, int maxHeight) const {
  Pixels p;
  const Bitmap& pic = *s_.WorkBitmap;
  if (pic.Empty() || maxWidth < 1 || maxHeight < 1) return p;
  // The size is the full picture's; the pixels come from what is held (a held copy is reduced).
  const int fullWidth = PictureWidth(), fullHeight = PictureHeight();
  const int w = pic.Width(), h = pic.Height();
  // Never enlarged; the ratio kept, rounded.
  const double scale =
      std::min({1.0, double(maxWidth) / fullWidth, double(maxHeight) / fullHeight});
  p.width = std::clamp(int(fullWidth * scale + 0.5), 1, std::min(fullWidth, maxWidth));
  p.height = std::clamp(int(fullHeight * scale + 0.5), 1, std::min(fullHeight, maxHeight));
  p.rgba.resize(size_t(p.width) * p.height * 4);
  std::vector<uint64_t> sums(size_t(p.width) * 3);
  uint8_t* out = p.rgba.data();
  for (int oy = 0; oy < p.height; ++oy) {
    // Each output pixel averages the source block it covers (at least one pixel).
    const int y0 = std::min(int(int64_t(oy) * h / p.height), h - 1);
    const int y1 = std::max(int(int64_t(oy + 1) * h / p.height), y0 + 1);
    std::fill(sums.begin(), sums.end(), 0);
    for (int y = y0; y < y1; ++y) {
      int bpp = 0;
      const uint8_t* row = RowAddress(pic, y, bpp);
      for (int ox = 0; ox < p.width; ++ox) {
        const auto [x0, x1] = Columns(ox, w, p.width);
        uint64_t* sum = &sums[size_t(ox) * 3];
        for (int x = x0; x < x1; ++x) {
          const uint8_t* px = row + size_t(x) * bpp;
          sum[0] += px[0];
          sum[1] += px[1];
          sum[2] += px[2];
        }
      }
    }
    for (int ox = 0; ox < p.width; ++ox) {
      const auto [x0, x1] = Columns(ox, w, p.width);
      const uint64_t n = uint64_t(x1 - x0) * uint64_t(y1 - y0);
      const uint64_t* sum = &sums[size_t(ox) * 3];
      // Blue, green, red in the picture; red, green, blue, alpha for the page.
      *out++ = uint8_t((sum[2] + n / 2) / n);
      *out++ = uint8_t((sum[1] + n / 2) / n);
      *out++ = uint8_t((sum[0] + n / 2) / n);
      *out++ = 255;
    }
  }
  return p;
}

Pixels Session::Region(const Rect& area) {
  Pixels p;
  const HeldViewer::Area* kept = nullptr;
  if (held_) {
    // Held reduced: the area at full size comes from the part kept around the last view, or else
    // from the file.
    p.error = Guarded(s_.PictureName, [&] { kept = viewer_.Around(s_, *held_, area); });
    if (!kept) return p;
  }
  const Bitmap& pic = kept ? kept->pixels : *s_.WorkBitmap;
  const int dx = kept ? kept->rect.left : 0, dy = kept ? kept->rect.top : 0;
  const Rect r{std::max(area.left, dx), std::max(area.top, dy),
               std::min(area.right, dx + pic.Width()), std::min(area.bottom, dy + pic.Height())};
  if (r.Width() <= 0 || r.Height() <= 0) return p;
  p.width = r.Width();
  p.height = r.Height();
  p.rgba.resize(size_t(p.width) * p.height * 4);
  uint8_t* out = p.rgba.data();
  for (int y = r.top - dy; y < r.bottom - dy; ++y) {
    int bpp = 0;
    const uint8_t* row = RowAddress(pic, y, bpp);
    for (int x = r.left - dx; x < r.right - dx; ++x) {
      const uint8_t* px = row + size_t(x) * bpp;
      *out++ = px[2];
      *out++ = px[1];
      *out++ = px[0];
      *out++ = 255;
    }
  }
  return p;
}

}  // namespace kv::web
