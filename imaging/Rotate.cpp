#include "imaging/Rotate.h"

#include <vector>

namespace kv {

namespace {

// Square tiles keep the rows read and the rows written in the first-level cache, so each source
// cache line is fetched once although consecutive new pixels come from different source rows.
constexpr int kTile = 48;

// New pixel (y, x) is source pixel (sourceRows[x], column y or W - 1 - y).
template <int Bpp>
void Turn(const std::vector<const uint8_t*>& sourceRows, bool clockwise, int sourceWidth,
          Bitmap& result) {
  const int newWidth = result.Width(), newHeight = result.Height();
  const int64_t stride = result.BytesPerLine();
  uint8_t* data = result.Data();
  for (int y0 = 0; y0 < newHeight; y0 += kTile) {
    const int y1 = y0 + kTile < newHeight ? y0 + kTile : newHeight;
    for (int x0 = 0; x0 < newWidth; x0 += kTile) {
      const int x1 = x0 + kTile < newWidth ? x0 + kTile : newWidth;
      for (int y = y0; y < y1; ++y) {
        const size_t column = size_t(clockwise ? y : sourceWidth - 1 - y) * Bpp;
        uint8_t* out = data + y * stride + size_t(x0) * 3;
        for (int x = x0; x < x1; ++x, out += 3) {
          const uint8_t* in = sourceRows[size_t(x)] + column;
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
      }
    }
  }
}

}  // namespace

Bitmap RotateBitmap(const std::string& turn, const Bitmap& source) {
  const int width = source.Width(), height = source.Height();
  Bitmap result(height, width, 3);
  if (result.Empty()) return result;
  const bool clockwise = turn != "rotate270";
  std::vector<const uint8_t*> sourceRows(static_cast<size_t>(height));
  int bpp = 0;
  for (int x = 0; x < height; ++x) sourceRows[size_t(x)] = RowAddress(source, clockwise ? height - 1 - x : x, bpp);
  if (bpp == 4)
    Turn<4>(sourceRows, clockwise, width, result);
  else
    Turn<3>(sourceRows, clockwise, width, result);
  return result;
}

}  // namespace kv
