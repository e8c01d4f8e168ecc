// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/Resample.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <utility>

#include "imaging/BilinearWeights.h"
#include "platform/Error.h"

namespace kv {

using resample_detail::Axis;

namespace {

// Per source line: whether some output line reads it (as either of its two neighbours).
std::vector<char> LinesRead(const Axis& axis, int sourceLength) {
  std::vector<char> read(size_t(sourceLength), 0);
  for (size_t k = 0; k < axis.first.size(); ++k) {
    read[size_t(axis.first[k])] = 1;
    read[size_t(axis.second[k])] = 1;
  }
  return read;
}

// Output index k of `length` samples source position k x sourceLength / length, held at the last.
template <class X>
Axis PlanAxis(int sourceLength, int length) {
  Axis axis;
  axis.first.resize(size_t(length));
  axis.second.resize(size_t(length));
  axis.fraction.resize(size_t(length));
  for (int k = 0; k < length; ++k) {
    double pos = X::Ratio(int64_t(k) * sourceLength, length).ToDouble();
    if (pos > sourceLength - 1) pos = sourceLength - 1;
    const int whole = int(pos);
    const double fraction = pos - whole;  // exact: the fraction of a double is a double
    axis.first[size_t(k)] = whole;
    axis.second[size_t(k)] = fraction > 0 ? whole + 1 : whole;
    axis.fraction[size_t(k)] = fraction;
  }
  axis.distinct = axis.fraction;
  std::sort(axis.distinct.begin(), axis.distinct.end());
  axis.distinct.erase(std::unique(axis.distinct.begin(), axis.distinct.end()), axis.distinct.end());
  axis.fractionIndex.resize(size_t(length));
  for (int k = 0; k < length; ++k)
    axis.fractionIndex[size_t(k)] = int32_t(
        std::lower_bound(axis.distinct.begin(), axis.distinct.end(), axis.fraction[size_t(k)]) -
        axis.distinct.begin());
  return axis;
}

// The four weights for every output of `along` (its fractions, with `other` the fraction across):
// computed once per distinct fraction, in extended precision, and copied to the outputs sharing it.
template <class X>
void WeightsAlong(const Axis& along, double other, bool alongColumns,
                  std::vector<double>& weights) {
  std::vector<double> distinct(along.distinct.size() * 4);
  for (size_t k = 0; k < along.distinct.size(); ++k) {
    if (alongColumns)
      bilinear::PixelWeights<X>(other, along.distinct[k], &distinct[4 * k]);
    else
      bilinear::PixelWeights<X>(along.distinct[k], other, &distinct[4 * k]);
  }
  weights.resize(along.fraction.size() * 4);
  for (size_t j = 0; j < along.fraction.size(); ++j)
    std::memcpy(&weights[4 * j], &distinct[4 * size_t(along.fractionIndex[j])], 4 * sizeof(double));
}

// Weights for every output column of a row whose vertical fraction is fy.
template <class X>
void RowWeights(const Axis& columns, double fy, std::vector<double>& weights) {
  WeightsAlong<X>(columns, fy, true, weights);
}

template <class X>
uint8_t ExactByte(int s00, int s01, int s10, int s11, const double* w) {
  const X sum = X::FromInt(s00) * X::FromDouble(w[0]) + X::FromInt(s01) * X::FromDouble(w[1]) +
                X::FromInt(s10) * X::FromDouble(w[2]) + X::FromInt(s11) * X::FromDouble(w[3]);
  return uint8_t(sum.RoundHalfEven());
}

// The sum in doubles is within 1e-12 of the extended one (all terms are below 256), so unless it
// lies within 1e-9 of a half it rounds to the same integer; near a half the extended sum decides.
constexpr double kHalfMargin = 1e-9;

template <class X>
inline uint8_t Blend(int s00, int s01, int s10, int s11, const double* w) {
  const double t = s00 * w[0] + s01 * w[1] + s10 * w[2] + s11 * w[3] + 0.5;  // above -1e-12
  const int n = int(t);
  const double f = t - n;
  if (f > kHalfMargin && f < 1 - kHalfMargin) return uint8_t(n);
  return ExactByte<X>(s00, s01, s10, s11, w);
}

// One output row from source rows r0 and r1 (each `Bpp` bytes per pixel).
template <class X, int Bpp>
void ResampleRow(const uint8_t* row0, const uint8_t* row1, const Axis& columns,
                 const double* weights, uint8_t* out) {
  const int32_t* c0 = columns.first.data();
  const int32_t* c1 = columns.second.data();
  const size_t width = columns.first.size();
  for (size_t j = 0; j < width; ++j, out += 3, weights += 4) {
    const uint8_t* p00 = row0 + size_t(c0[j]) * Bpp;
    const uint8_t* p01 = row0 + size_t(c1[j]) * Bpp;
    const uint8_t* p10 = row1 + size_t(c0[j]) * Bpp;
    const uint8_t* p11 = row1 + size_t(c1[j]) * Bpp;
    for (int c = 0; c < 3; ++c) out[c] = Blend<X>(p00[c], p01[c], p10[c], p11[c], weights);
  }
}

template <class X>
void ResampleRows(const Bitmap& source, Bitmap& result) {
  const Axis rows = PlanAxis<X>(source.Height(), result.Height());
  const Axis columns = PlanAxis<X>(source.Width(), result.Width());
  std::vector<double> weights;
  double weightsFraction = -1;
  int sb = 0, rb = 0;
  for (int i = 0; i < result.Height(); ++i) {
    const double fy = rows.fraction[size_t(i)];
    if (fy != weightsFraction) {  // rows of a whole-number ratio share their weights
      RowWeights<X>(columns, fy, weights);
      weightsFraction = fy;
    }
    const uint8_t* row0 = RowAddress(source, rows.first[size_t(i)], sb);
    const uint8_t* row1 = RowAddress(source, rows.second[size_t(i)], sb);
    uint8_t* out = RowAddress(result, i, rb);
    if (sb == 4)
      ResampleRow<X, 4>(row0, row1, columns, weights.data(), out);
    else
      ResampleRow<X, 3>(row0, row1, columns, weights.data(), out);
  }
}

void RequireSource(const Bitmap& source) {
  assert(!source.Empty());
  if (source.Empty()) throw KvError("An empty picture cannot be resampled");
}

}  // namespace

template <class X>
Bitmap ResampleBitmapWith(const Bitmap& source, int width, int height) {
  Bitmap result(width, height, 3);
  if (result.Empty()) return result;
  RequireSource(source);
  ResampleRows<X>(source, result);
  return result;
}

Bitmap ResampleBitmap(const Bitmap& source, int width, int height) {
  return ResampleBitmapWith<Extended>(source, width, height);
}

void ResampleInto(const Bitmap& source, Bitmap& destination, int width, int height) {
  assert(&source != &destination);
  if (destination.BytesPerPixel() != 3)
    destination = Bitmap(width, height, 3);
  else
    destination.SetSize(width, height);
  if (destination.Empty()) return;
  RequireSource(source);
  ResampleRows<Extended>(source, destination);
}

PictureSize FittedSize(int width, int height, int widthLimit, int heightLimit) {
  assert(widthLimit > 0 && heightLimit > 0);
  if (width <= widthLimit && height <= heightLimit) return {width, height};
  PictureSize size{widthLimit, heightLimit};
  const int64_t wide = int64_t(width) * heightLimit, tall = int64_t(height) * widthLimit;
  if (wide > tall) {
    const int64_t h = Extended::Ratio(tall, width).RoundHalfEven();
    size.height = h > heightLimit ? heightLimit : int(h);
  } else if (wide < tall) {
    const int64_t w = Extended::Ratio(wide, height).RoundHalfEven();
    size.width = w > widthLimit ? widthLimit : int(w);
  }
  return size;
}

Bitmap FitToLimits(const Bitmap& source, int widthLimit, int heightLimit) {
  if (source.Width() <= widthLimit && source.Height() <= heightLimit) return CopyBitmap24(source);
  const PictureSize size = FittedSize(source.Width(), source.Height(), widthLimit, heightLimit);
  return ResampleBitmap(source, size.width, size.height);
}

template <class X>
BasicRowStreamResampler<X>::BasicRowStreamResampler(int sourceWidth, int sourceHeight, int width,
                                                    int height, RowSink sink)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      sink_(std::move(sink)) {
  assert(sourceWidth > 0 && sourceHeight > 0 && width >= 0 && height >= 0);
  if (sourceWidth <= 0 || sourceHeight <= 0) throw KvError("An empty picture cannot be resampled");
  if (width == 0 || height == 0) {
    width_ = height_ = 0;
    return;
  }
  rows_ = PlanAxis<X>(sourceHeight, height);
  columns_ = PlanAxis<X>(sourceWidth, width);
  needed_ = LinesRead(rows_, sourceHeight);
  for (auto& row : held_) row.resize(size_t(sourceWidth) * 3);
  out_.resize(size_t(width) * 3);
}

template <class X>
void BasicRowStreamResampler<X>::PushRow(const uint8_t* row, int bytesPerPixel) {
  assert(pushed_ < sourceHeight_ && (bytesPerPixel == 3 || bytesPerPixel == 4));
  if (pushed_ >= sourceHeight_) throw KvError("More picture rows than the picture's height");
  const int y = pushed_++;
  if (height_ == 0 || !needed_[size_t(y)]) return;
  // Replace the older of the two held rows; the newer one may be this row's upper neighbour.
  uint8_t* slot = held_[oldest_].data();
  if (bytesPerPixel == 3) {
    std::memcpy(slot, row, size_t(sourceWidth_) * 3);
  } else {
    for (int x = 0; x < sourceWidth_; ++x, slot += 3, row += bytesPerPixel)
      slot[0] = row[0], slot[1] = row[1], slot[2] = row[2];
  }
  heldRow_[oldest_] = y;
  oldest_ ^= 1;
  auto held = [&](int sourceRow) {
    assert(heldRow_[0] == sourceRow || heldRow_[1] == sourceRow);
    return held_[heldRow_[0] == sourceRow ? 0 : 1].data();
  };
  while (emitted_ < height_ && rows_.second[size_t(emitted_)] <= y) {
    const size_t i = size_t(emitted_);
    if (rows_.fraction[i] != weightsFraction_) {
      RowWeights<X>(columns_, rows_.fraction[i], weights_);
      weightsFraction_ = rows_.fraction[i];
    }
    ResampleRow<X, 3>(held(rows_.first[i]), held(rows_.second[i]), columns_, weights_.data(),
                      out_.data());
    sink_(emitted_++, out_.data());
  }
}

template <class X>
BasicColumnStreamResampler<X>::BasicColumnStreamResampler(int sourceWidth, int sourceHeight,
                                                          int width, int height, bool rightToLeft)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      rightToLeft_(rightToLeft),
      copy_(width == sourceWidth && height == sourceHeight),
      result_(width, height, 3) {
  assert(sourceWidth > 0 && sourceHeight > 0 && width >= 0 && height >= 0);
  if (sourceWidth <= 0 || sourceHeight <= 0) throw KvError("An empty picture cannot be resampled");
  if (width == 0 || height == 0) {
    width_ = height_ = 0;
    return;
  }
  rows_ = PlanAxis<X>(sourceHeight, height);
  columns_ = PlanAxis<X>(sourceWidth, width);
  needed_ = LinesRead(columns_, sourceWidth);
  for (auto& column : held_) column.resize(size_t(sourceHeight) * 3);
}

template <class X>
void BasicColumnStreamResampler<X>::PushColumn(int x, const uint8_t* pixels, int step) {
  assert(x >= 0 && x < sourceWidth_ && (step == 3 || step == -3));
  if (x < 0 || x >= sourceWidth_) throw KvError("A picture column outside the picture");
  if (width_ == 0 || !needed_[size_t(x)]) return;
  int bpp = 0;
  if (copy_) {  // the output is the source: the column goes straight in
    for (int i = 0; i < height_; ++i, pixels += step) {
      uint8_t* out = RowAddress(result_, i, bpp) + size_t(x) * 3;
      out[0] = pixels[0], out[1] = pixels[1], out[2] = pixels[2];
    }
    ++emitted_;
    return;
  }
  // Replace the older of the two held columns; the newer one may be this one's neighbour.
  newest_ ^= 1;
  uint8_t* slot = held_[newest_].data();
  if (step == 3) {
    std::memcpy(slot, pixels, size_t(sourceHeight_) * 3);
  } else {
    for (int y = 0; y < sourceHeight_; ++y, slot += 3, pixels += step)
      slot[0] = pixels[0], slot[1] = pixels[1], slot[2] = pixels[2];
  }
  heldColumn_[newest_] = x;
  auto held = [&](int column) {
    assert(heldColumn_[0] == column || heldColumn_[1] == column);
    return held_[heldColumn_[0] == column ? 0 : 1].data();
  };
  // Output column j is ready once both of its source columns are in: from the left, when its
  // right one has come; from the right, when its left one has.
  for (; emitted_ < width_; ++emitted_) {
    const size_t j = size_t(rightToLeft_ ? width_ - 1 - emitted_ : emitted_);
    if (rightToLeft_ ? columns_.first[j] < x : columns_.second[j] > x) break;
    const double fx = columns_.fraction[j];
    if (fx != weightsFraction_) {
      WeightsAlong<X>(rows_, fx, false, weights_);
      weightsFraction_ = fx;
    }
    const uint8_t* left = held(columns_.first[j]);
    const uint8_t* right = held(columns_.second[j]);
    for (int i = 0; i < height_; ++i) {
      const size_t r0 = size_t(rows_.first[size_t(i)]) * 3,
                   r1 = size_t(rows_.second[size_t(i)]) * 3;
      const double* w = &weights_[4 * size_t(i)];
      uint8_t* out = RowAddress(result_, i, bpp) + j * 3;
      for (int c = 0; c < 3; ++c)
        out[c] = Blend<X>(left[r0 + c], right[r0 + c], left[r1 + c], right[r1 + c], w);
    }
  }
}

template class BasicRowStreamResampler<SoftExtended>;
template class BasicColumnStreamResampler<SoftExtended>;
template Bitmap ResampleBitmapWith<SoftExtended>(const Bitmap&, int, int);
#if KV_HAS_NATIVE_EXTENDED
template class BasicRowStreamResampler<NativeExtended>;
template class BasicColumnStreamResampler<NativeExtended>;
template Bitmap ResampleBitmapWith<NativeExtended>(const Bitmap&, int, int);
#endif

}  // namespace kv
