#include "imaging/LanczosFit.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

#include "imaging/Parallel.h"
#include "imaging/Resample.h"
#include "platform/Error.h"

namespace kv {

namespace lanczos_detail {

double Lanczos3(double x) {
  if (x == 0) return 1;
  if (x <= -3 || x >= 3) return 0;
  const double px = std::numbers::pi * x;
  return 3 * std::sin(px) * std::sin(px / 3) / (px * px);
}

int BoxFactor(int sourceWidth, int sourceHeight, int width, int height) {
  const double factor = std::min(double(sourceWidth) / width, double(sourceHeight) / height);
  return std::max(1, int(factor / 2));
}

Taps PlanAxis(int sourceLength, int length) {
  return PlanAxis(sourceLength, length, double(sourceLength) / length);
}

Taps PlanAxis(int sourceLength, int length, double scale) {
  assert(length >= 1 && length <= sourceLength);
  const double filterScale = std::max(scale, 1.0);
  const double support = 3 * filterScale;
  Taps taps;
  taps.maxCount = int(std::ceil(support)) * 2 + 1;
  taps.start.resize(size_t(length));
  taps.count.resize(size_t(length));
  taps.weights.assign(size_t(length) * size_t(taps.maxCount), 0);
  std::vector<double> w(size_t(taps.maxCount));
  for (int i = 0; i < length; ++i) {
    const double centre = (i + 0.5) * scale;
    const int first = std::max(0, int(std::floor(centre - support + 0.5)));
    const int end = std::min(sourceLength, int(std::floor(centre + support + 0.5)));
    const int count = std::min(end - first, taps.maxCount);
    double sum = 0;
    for (int k = 0; k < count; ++k) {
      w[size_t(k)] = Lanczos3((first + k + 0.5 - centre) / filterScale);
      sum += w[size_t(k)];
    }
    // Normalised, rounded to fixed point, and the rounding's remainder given to the largest weight,
    // so that a flat picture stays flat to the byte.
    int32_t* out = taps.weights.data() + size_t(i) * size_t(taps.maxCount);
    int32_t total = 0, largest = 0;
    for (int k = 0; k < count; ++k) {
      out[k] = int32_t(std::lround(w[size_t(k)] / sum * (1 << WeightBits)));
      total += out[k];
      if (out[k] > out[largest]) largest = k;
    }
    out[largest] += (1 << WeightBits) - total;
    taps.start[size_t(i)] = first;
    taps.count[size_t(i)] = count;
  }
  return taps;
}

}  // namespace lanczos_detail

using namespace lanczos_detail;

namespace {

constexpr int HorizontalShift = WeightBits - IntermediateBits;
constexpr int VerticalShift = WeightBits + IntermediateBits;

inline int16_t ToIntermediate(int32_t sum) {
  // Arithmetic shift: rounds half up for negative sums too.
  const int32_t v = (sum + (1 << (HorizontalShift - 1))) >> HorizontalShift;
  return int16_t(std::clamp(v, -32768, 32767));
}

// Bytes are characters, which may alias anything: without the promise the loop is not vectorised.
void AddRow(const uint8_t* __restrict row, uint32_t* __restrict sum, size_t n) {
  for (size_t i = 0; i < n; ++i) sum[i] += row[i];
}

template <int Bpp>
void ReduceRow(const uint8_t* row, const Taps& columns, int width, int16_t* out) {
  for (int x = 0; x < width; ++x, out += 3) {
    const uint8_t* s = row + size_t(columns.start[size_t(x)]) * Bpp;
    const int32_t* w = columns.WeightsOf(x);
    const int count = columns.count[size_t(x)];
    int32_t b = 0, g = 0, r = 0;
    for (int k = 0; k < count; ++k, s += Bpp) {
      b += w[k] * s[0];
      g += w[k] * s[1];
      r += w[k] * s[2];
    }
    out[0] = ToIntermediate(b);
    out[1] = ToIntermediate(g);
    out[2] = ToIntermediate(r);
  }
}

}  // namespace

LanczosRowStream::LanczosRowStream(int sourceWidth, int sourceHeight, int width, int height,
                                   RowSink sink)
    : LanczosRowStream(sourceWidth, sourceHeight, width, height, 0, height, std::move(sink)) {}

LanczosRowStream::LanczosRowStream(int sourceWidth, int sourceHeight, int width, int height,
                                   int firstRow, int endRow, RowSink sink)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      firstRow_(firstRow),
      endRow_(endRow),
      sink_(std::move(sink)) {
  if (sourceWidth <= 0 || sourceHeight <= 0) throw KvError("An empty picture cannot be resampled");
  if (width < 1 || height < 1 || width > sourceWidth || height > sourceHeight)
    throw KvError("The Lanczos reduction cannot enlarge a picture");
  box_ = BoxFactor(sourceWidth, sourceHeight, width, height);
  boxWidth_ = (sourceWidth + box_ - 1) / box_;
  boxHeight_ = (sourceHeight + box_ - 1) / box_;
  // The box rows and columns stand for box_ source pixels each (the last may hold fewer).
  columns_ = PlanAxis(boxWidth_, width, double(sourceWidth) / box_ / width);
  rows_ = PlanAxis(boxHeight_, height, double(sourceHeight) / box_ / height);
  if (box_ > 1) {
    sums_.assign(size_t(sourceWidth) * 3, 0);
    boxRow_.resize(size_t(boxWidth_) * 3);
  }
  if (firstRow < 0 || endRow > height || firstRow > endRow) throw KvError("No such band of rows");
  if (firstRow < endRow) firstSourceRow_ = rows_.start[size_t(firstRow)] * box_;
  pushed_ = firstSourceRow_;
  emitted_ = firstRow;
  ring_.resize(size_t(rows_.maxCount) * size_t(width) * 3);
  columnSums_.resize(size_t(width) * 3);
  out_.resize(size_t(width) * 3);
}

void LanczosRowStream::PushRow(const uint8_t* row, int bytesPerPixel) {
  assert(bytesPerPixel == 3 || bytesPerPixel == 4);
  if (pushed_ >= sourceHeight_) throw KvError("More picture rows than the picture's height");
  const int y = pushed_++;
  if (emitted_ == endRow_) return;
  if (box_ == 1) return PushBoxRow(row, bytesPerPixel, y);
  // Column sums over the block's rows first (a plain loop the compiler vectorises), then the
  // box_ columns of each block together, averaged with rounding once the block's rows are in.
  uint32_t* sum = sums_.data();
  if (bytesPerPixel == 3) {
    AddRow(row, sum, size_t(sourceWidth_) * 3);
  } else {
    for (int x = 0; x < sourceWidth_; ++x, row += bytesPerPixel)
      for (int c = 0; c < 3; ++c) sum[3 * x + c] += row[c];
  }
  const bool lastOfBlock = (y + 1) % box_ == 0 || y + 1 == sourceHeight_;
  if (!lastOfBlock) return;
  const int blockRows = y % box_ + 1;
  for (int bx = 0; bx < boxWidth_; ++bx) {
    const int first = bx * box_, end = std::min(first + box_, sourceWidth_);
    const uint32_t count = uint32_t(blockRows * (end - first));
    for (int c = 0; c < 3; ++c) {
      uint32_t total = 0;
      for (int x = first; x < end; ++x) total += sum[3 * x + c];
      boxRow_[size_t(bx) * 3 + size_t(c)] = uint8_t((total + count / 2) / count);
    }
  }
  std::fill(sums_.begin(), sums_.end(), 0u);
  PushBoxRow(boxRow_.data(), 3, y / box_);
}

void LanczosRowStream::PushBoxRow(const uint8_t* row, int bytesPerPixel, int y) {
  const size_t rowLength = size_t(width_) * 3;
  const size_t slots = size_t(rows_.maxCount);
  int16_t* reduced = ring_.data() + size_t(y) % slots * rowLength;
  if (bytesPerPixel == 4)
    ReduceRow<4>(row, columns_, width_, reduced);
  else
    ReduceRow<3>(row, columns_, width_, reduced);

  // A row of the ring is overwritten only once no output row still to come reads it: an output row
  // not yet emitted ends after this row, so it starts after the row this one replaces.
  while (emitted_ < endRow_ &&
         rows_.start[size_t(emitted_)] + rows_.count[size_t(emitted_)] <= y + 1) {
    const int first = rows_.start[size_t(emitted_)];
    const int count = rows_.count[size_t(emitted_)];
    const int32_t* w = rows_.WeightsOf(emitted_);
    std::fill(columnSums_.begin(), columnSums_.end(), 1 << (VerticalShift - 1));
    for (int k = 0; k < count; ++k) {
      const int16_t* r = ring_.data() + size_t(first + k) % slots * rowLength;
      const int32_t wk = w[k];
      int32_t* sum = columnSums_.data();
      for (size_t x = 0; x < rowLength; ++x) sum[x] += wk * r[x];
    }
    for (size_t x = 0; x < rowLength; ++x)
      out_[x] = uint8_t(std::clamp(columnSums_[x] >> VerticalShift, 0, 255));
    sink_(emitted_++, out_.data());
  }
}

Bitmap LanczosFitToLimits(const Bitmap& source, int widthLimit, int heightLimit) {
  if (source.Width() <= widthLimit && source.Height() <= heightLimit) return CopyBitmap24(source);
  const PictureSize size = FittedSize(source.Width(), source.Height(), widthLimit, heightLimit);
  Bitmap result(size.width, size.height, 3);
  // Bands of output rows on the cores, each fed with just the source rows it reads: the same
  // integer arithmetic on the same rows, so the bytes do not depend on the number of bands.
  const int parts = std::min(PartsFor(size_t(source.Width()) * size_t(source.Height())), 2);
  RunInParts(parts, [&](int part) {
    const int firstRow = PartStart(0, size.height, parts, part, 1);
    const int endRow = PartStart(0, size.height, parts, part + 1, 1);
    int bpp = 0;
    LanczosRowStream band(source.Width(), source.Height(), size.width, size.height, firstRow,
                          endRow, [&](int i, const uint8_t* pixels) {
                            std::copy(pixels, pixels + size_t(size.width) * 3,
                                      RowAddress(result, i, bpp));
                          });
    int sb = 0;
    for (int y = band.FirstSourceRow(); !band.Finished() && y < source.Height(); ++y)
      band.PushRow(RowAddress(source, y, sb), source.BytesPerPixel());
  });
  return result;
}

Bitmap FitPicture(const Bitmap& source, int widthLimit, int heightLimit, bool best) {
  return best ? LanczosFitToLimits(source, widthLimit, heightLimit)
              : FitToLimits(source, widthLimit, heightLimit);
}

}  // namespace kv
