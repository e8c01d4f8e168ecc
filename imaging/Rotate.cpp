#include "imaging/Rotate.h"

#include <cstring>
#include <vector>

namespace kv {

namespace {

// Square tiles keep the rows read and the rows written in the first-level cache, so each source
// cache line is fetched once although consecutive new pixels come from different source rows.
constexpr int kTile = 48;

// New pixel (y, x) is source pixel (sourceRows[x], column y or W - 1 - y).
template <int Bpp>
void Turn(const std::vector<const uint8_t*>& sourceRows, const uint8_t* sourceEnd, bool clockwise,
          int sourceWidth, Bitmap& result) {
  const int newWidth = result.Width(), newHeight = result.Height();
  const int64_t stride = result.BytesPerLine();
  uint8_t* data = result.Data();
  for (int y0 = 0; y0 < newHeight; y0 += kTile) {
    const int y1 = y0 + kTile < newHeight ? y0 + kTile : newHeight;
    for (int x0 = 0; x0 < newWidth; x0 += kTile) {
      const int x1 = x0 + kTile < newWidth ? x0 + kTile : newWidth;
      for (int y = y0; y < y1; ++y) {
        const size_t column = size_t(clockwise ? y : sourceWidth - 1 - y) * Bpp;
        // A pixel moves as one 4-byte word; its fourth byte is overwritten by the next pixel.
        // The row's last pixel, and any pixel whose source is the picture's very last one, move
        // byte by byte so that nothing outside the two pictures is read or written.
        const int wordEnd = x1 < newWidth ? x1 : x1 - 1;
        uint8_t* out = data + y * stride + size_t(x0) * 3;
        int x = x0;
        for (; x < wordEnd; ++x, out += 3) {
          const uint8_t* in = sourceRows[size_t(x)] + column;
          if (in + 4 > sourceEnd) break;
          uint32_t word;
          std::memcpy(&word, in, 4);
          std::memcpy(out, &word, 4);
        }
        for (; x < x1; ++x, out += 3) {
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
  const uint8_t* sourceEnd = source.Data() + size_t(source.BytesPerLine()) * size_t(height);
  if (bpp == 4)
    Turn<4>(sourceRows, sourceEnd, clockwise, width, result);
  else
    Turn<3>(sourceRows, sourceEnd, clockwise, width, result);
  return result;
}

}  // namespace kv
