#include "cli/PictureStream.h"

#include <cstring>
#include <optional>
#include <vector>

#include "imaging/LanczosFit.h"
#include "imaging/Resample.h"

namespace kv::cli {

Bitmap StreamCropFit(JpegRowReader& reader, const Rect& crop, int widthLimit, int heightLimit,
                     bool best) {
  const int cropWidth = crop.Width(), cropHeight = crop.Height();
  const PictureSize size = FittedSize(cropWidth, cropHeight, widthLimit, heightLimit);
  Bitmap result(size.width, size.height);
  int bpp = 0;
  const bool wholeRows = crop.left == 0 && cropWidth == reader.Width();
  std::vector<uint8_t> row(wholeRows ? 0 : size_t(reader.Width()) * 3);
  const size_t offset = size_t(crop.left) * 3;

  reader.SkipRows(crop.top);
  if (size.width == cropWidth && size.height == cropHeight) {
    // Within the limits: FitToLimits copies, so the cropped rows are the result.
    for (int y = 0; y < cropHeight; ++y) {
      uint8_t* out = RowAddress(result, y, bpp);
      if (wholeRows) {
        reader.ReadRow(out);
      } else {
        reader.ReadRow(row.data());
        std::memcpy(out, row.data() + offset, size_t(cropWidth) * 3);
      }
    }
  } else {
    if (wholeRows) row.resize(size_t(reader.Width()) * 3);
    auto sink = [&](int i, const uint8_t* pixels) {
      std::memcpy(RowAddress(result, i, bpp), pixels, size_t(size.width) * 3);
    };
    std::optional<RowStreamResampler> bilinear;
    std::optional<LanczosRowStream> lanczos;
    if (best)
      lanczos.emplace(cropWidth, cropHeight, size.width, size.height, sink);
    else
      bilinear.emplace(cropWidth, cropHeight, size.width, size.height, sink);
    for (int y = 0; y < cropHeight; ++y) {
      reader.ReadRow(row.data());
      if (best)
        lanczos->PushRow(row.data() + offset, 3);
      else
        bilinear->PushRow(row.data() + offset, 3);
    }
  }
  // The rest of the file is still read, so a damaged end fails as it does for the whole picture.
  // Skipping to the very end would not read it (libjpeg-turbo just marks the end reached), so the
  // last row is decoded.
  const int rest = reader.Height() - reader.NextRow();
  if (rest > 0) {
    reader.SkipRows(rest - 1);
    row.resize(size_t(reader.Width()) * 3);
    reader.ReadRow(row.data());
  }
  return result;
}

void DecodeAndDiscard(JpegRowReader& reader) {
  std::vector<uint8_t> row(size_t(reader.Width()) * 3);
  while (reader.NextRow() < reader.Height()) reader.ReadRow(row.data());
}

}  // namespace kv::cli
