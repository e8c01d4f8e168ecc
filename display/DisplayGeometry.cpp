#include "display/DisplayGeometry.h"

#include <cstdint>
#include <cstdio>

#include "imaging/ExtendedReal.h"

namespace kv {

Rect FittedRect(int width, int height, const Rect& area) {
  constexpr int margin = 5;
  int a = area.Width() - 2 * margin, b = area.Height() - 2 * margin;
  int x0 = area.left + margin, y0 = area.top + margin;
  if (width > 0 && height > 0) {
    const int64_t tall = int64_t(height) * a, wide = int64_t(width) * b;
    // Centring is measured on the whole area, margin included.
    if (tall < wide) {
      b = int(Extended::Ratio(int64_t(a) * height, width).RoundHalfEven());
      y0 = (area.top + area.bottom - b) / 2;
    } else if (tall > wide) {
      a = int(Extended::Ratio(int64_t(b) * width, height).RoundHalfEven());
      x0 = (area.left + area.right - a) / 2;
    }
  }
  return {x0, y0, x0 + a, y0 + b};
}

std::string FormatRatio(double ratio) {
  // The C library formats in the locale that Qt's start-up selected from the user's settings.
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", ratio);
  return text;
}

std::string ImageInfoLine(const WorkState& state, bool hasSelection, int width, int height,
                          const Rect& selection) {
  std::string line = "FILE \"" + state.PictureName + "\"  W= " + std::to_string(width) +
                     " H= " + std::to_string(height) +
                     " W/H= " + FormatRatio(double(width) / double(height));
  const int sw = selection.Width(), sh = selection.Height();
  if (hasSelection && sh != 1) {
    line += "  SELECTION W= " + std::to_string(sw) + " H= " + std::to_string(sh) +
            " W/H= " + (sh == 0 ? std::string("-") : FormatRatio(double(sw) / double(sh)));
  } else if (width > state.WidthLimit || height > state.HeightLimit) {
    line += " (EXCEEDS SIZE LIMITS)";
  } else {
    line += " (WITHIN SIZE LIMITS)";
  }
  return line;
}

Rect FullViewRect(int screenWidth, int screenHeight, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  if (int64_t(screenWidth) * height > int64_t(screenHeight) * width) {
    // The screen is relatively wider: full height, bars left and right.
    const int w = int(int64_t(screenHeight) * width / height);
    const int left = (screenWidth - w) / 2;
    return {left, 0, left + w, screenHeight};
  }
  const int h = int(int64_t(screenWidth) * height / width);
  const int top = (screenHeight - h) / 2;
  return {0, top, screenWidth, top + h};
}

Rect PixelsViewRect(int screenWidth, int screenHeight, int width, int height) {
  const int left = (screenWidth - width) / 2, top = (screenHeight - height) / 2;
  return {left, top, left + width, top + height};
}

}  // namespace kv
