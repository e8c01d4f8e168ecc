// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/LanczosFit.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KV_LANCZOS_SSE2 1
#else
#define KV_LANCZOS_SSE2 0
#endif
// Splitting rows into colour planes takes byte shuffles, chosen when the processor has them
// (asked of the processor, which WebAssembly cannot do: its SSE2 is emscripten's translation).
#if KV_LANCZOS_SSE2 && (defined(__GNUC__) || defined(__clang__)) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define KV_LANCZOS_SSSE3 1
#define KV_SSSE3 __attribute__((target("ssse3")))
#else
#define KV_LANCZOS_SSSE3 0
#endif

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
  // A block's column sums are held in 16 bits, which 128 rows of bytes fill.
  return std::clamp(int(factor / MinFilterReduction), 1, 128);
}

Taps PlanAxis(int sourceLength, int length) {
  return PlanAxis(sourceLength, length, double(sourceLength) / length);
}

Taps PlanAxis(int sourceLength, int length, double scale, double offset) {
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
    const double centre = offset + (i + 0.5) * scale;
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

ReductionPlan PlanReduction(int sourceWidth, int sourceHeight, int width, int height) {
  if (sourceWidth <= 0 || sourceHeight <= 0) throw KvError("An empty picture cannot be resampled");
  if (width < 1 || height < 1 || width > sourceWidth || height > sourceHeight)
    throw KvError("The Lanczos reduction cannot enlarge a picture");
  ReductionPlan plan;
  plan.box = BoxFactor(sourceWidth, sourceHeight, width, height);
  plan.boxWidth = (sourceWidth + plan.box - 1) / plan.box;
  plan.boxHeight = (sourceHeight + plan.box - 1) / plan.box;
  // The box rows and columns stand for box source pixels each (the last may hold fewer).
  plan.columns = PlanAxis(plan.boxWidth, width, double(sourceWidth) / plan.box / width);
  plan.rows = PlanAxis(plan.boxHeight, height, double(sourceHeight) / plan.box / height);
  return plan;
}

ReductionPlan PlanReduction(int sourceWidth, int sourceHeight, int width, int height,
                            const AxisPlacement& across, const AxisPlacement& down) {
  if (sourceWidth <= 0 || sourceHeight <= 0) throw KvError("An empty picture cannot be resampled");
  if (width < 1 || height < 1) throw KvError("The Lanczos reduction needs a picture to make");
  ReductionPlan plan;
  plan.boxWidth = sourceWidth;
  plan.boxHeight = sourceHeight;
  plan.columns = PlanAxis(sourceWidth, width, across.scale, across.offset);
  plan.rows = PlanAxis(sourceHeight, height, down.scale, down.offset);
  return plan;
}

}  // namespace lanczos_detail

using namespace lanczos_detail;

namespace {

// Without the promise that the two do not overlap the loop is not vectorised.
void AddRow(const int16_t* __restrict row, int16_t* __restrict sum, size_t n) {
  for (size_t i = 0; i < n; ++i) sum[i] = int16_t(sum[i] + row[i]);
}

// One plane of 16-bit values per colour, so that a footprint's pixels of one colour lie side by
// side for the multiply-adds.
template <int Bpp>
void SplitRow(const uint8_t* __restrict row, int first, int n, int16_t* __restrict b,
              int16_t* __restrict g, int16_t* __restrict r) {
  row += size_t(first) * Bpp;
  for (int x = first; x < n; ++x, row += Bpp) {
    b[x] = row[0];
    g[x] = row[1];
    r[x] = row[2];
  }
}

#if KV_LANCZOS_SSSE3
bool HasSsse3() {
  static const bool has = [] {
    __builtin_cpu_init();
    return bool(__builtin_cpu_supports("ssse3"));
  }();
  return has;
}

// Sixteen pixels (48 bytes) at a time: each colour's bytes gathered from the three 16-byte blocks
// by shuffles, then widened.
KV_SSSE3 int SplitRow3Ssse3(const uint8_t* row, int n, int16_t* b, int16_t* g, int16_t* r) {
  alignas(16) static const auto masks = [] {
    std::array<std::array<std::array<int8_t, 16>, 3>, 3> m{};  // [colour][block][lane]
    for (int c = 0; c < 3; ++c)
      for (int block = 0; block < 3; ++block)
        for (int lane = 0; lane < 16; ++lane) {
          const int byte = 3 * lane + c;
          m[size_t(c)][size_t(block)][size_t(lane)] =
              byte / 16 == block ? int8_t(byte % 16) : int8_t(-128);
        }
    return m;
  }();
  int16_t* planes[3] = {b, g, r};
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 16 <= n; x += 16, row += 48) {
    const __m128i in[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32))};
    for (int c = 0; c < 3; ++c) {
      __m128i bytes = zero;
      for (int block = 0; block < 3; ++block)
        bytes = _mm_or_si128(
            bytes, _mm_shuffle_epi8(in[block], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                   masks[size_t(c)][size_t(block)].data()))));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + x), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[c] + x + 8),
                       _mm_unpackhi_epi8(bytes, zero));
    }
  }
  return x;
}
#endif

void SplitRow(const uint8_t* row, int bytesPerPixel, int n, int16_t* b, int16_t* g, int16_t* r) {
  if (bytesPerPixel == 4) return SplitRow<4>(row, 0, n, b, g, r);
  int done = 0;
#if KV_LANCZOS_SSSE3
  if (HasSsse3()) done = SplitRow3Ssse3(row, n, b, g, r);
#endif
  SplitRow<3>(row, done, n, b, g, r);
}

#if KV_LANCZOS_SSE2
// The horizontal pass over the colour planes, for `Vectors` x 8 weights per output pixel (zero past
// its count), the planes readable that far past any footprint's start. The loop over the weights
// is unrolled: it is short, and most of the work.
template <int Vectors>
void ReducePlanes(const int16_t* b, const int16_t* g, const int16_t* r, const int32_t* starts,
                  const int16_t* weights, int width, int16_t* out) {
  const __m128i half = _mm_set1_epi32(1 << (HorizontalShift - 1));
  const __m128i zero = _mm_setzero_si128();
  for (int x = 0; x < width; ++x, out += 3, weights += Vectors * 8) {
    const size_t s = size_t(starts[x]);
    __m128i sb = zero, sg = zero, sr = zero;
    for (int k = 0; k < Vectors * 8; k += 8) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + k));
      sb = _mm_add_epi32(
          sb, _mm_madd_epi16(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + s + k))));
      sg = _mm_add_epi32(
          sg, _mm_madd_epi16(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + s + k))));
      sr = _mm_add_epi32(
          sr, _mm_madd_epi16(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + s + k))));
    }
    // The lanes summed into blue, green, red and 0, then rounded, shifted and saturated to 16 bits
    // as ToIntermediate does; the fourth value is overwritten by the next pixel's blue, and not
    // written for the last pixel.
    const __m128i bg = _mm_add_epi32(_mm_unpacklo_epi32(sb, sg), _mm_unpackhi_epi32(sb, sg));
    const __m128i rz = _mm_add_epi32(_mm_unpacklo_epi32(sr, zero), _mm_unpackhi_epi32(sr, zero));
    const __m128i sums = _mm_add_epi32(_mm_unpacklo_epi64(bg, rz), _mm_unpackhi_epi64(bg, rz));
    const __m128i shifted = _mm_srai_epi32(_mm_add_epi32(sums, half), HorizontalShift);
    const __m128i words = _mm_packs_epi32(shifted, shifted);
    if (x + 1 < width) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), words);
    } else {
      alignas(16) int16_t last[8];
      _mm_store_si128(reinterpret_cast<__m128i*>(last), words);
      std::copy(last, last + 3, out);
    }
  }
}

// The same for a grey row, its three planes equal: one plane reduced, its values written for all
// three colours (the same sums, so the same bytes).
template <int Vectors>
void ReduceGreyPlane(const int16_t* v, const int32_t* starts, const int16_t* weights, int width,
                     int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  for (int x = 0; x < width; ++x, out += 3, weights += Vectors * 8) {
    const size_t s = size_t(starts[x]);
    __m128i sum = zero;
    for (int k = 0; k < Vectors * 8; k += 8)
      sum = _mm_add_epi32(
          sum, _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + k)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + s + k))));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    out[0] = out[1] = out[2] = ToIntermediate(_mm_cvtsi128_si32(sum));
  }
}
#endif

void ReduceGreyPlane(const int16_t* v, const int32_t* starts, const int16_t* weights, int stride,
                     int width, int16_t* out) {
#if KV_LANCZOS_SSE2
  switch (stride) {
    case 8:
      return ReduceGreyPlane<1>(v, starts, weights, width, out);
    case 16:
      return ReduceGreyPlane<2>(v, starts, weights, width, out);
    case 24:
      return ReduceGreyPlane<3>(v, starts, weights, width, out);
    case 32:
      return ReduceGreyPlane<4>(v, starts, weights, width, out);
    default:
      break;
  }
#endif
  for (int x = 0; x < width; ++x, out += 3, weights += stride) {
    const size_t s = size_t(starts[x]);
    int32_t sum = 0;
    for (int k = 0; k < stride; ++k) sum += weights[k] * v[s + size_t(k)];
    out[0] = out[1] = out[2] = ToIntermediate(sum);
  }
}

// The same for any stride (a multiple of 8).
void ReducePlanes(const int16_t* b, const int16_t* g, const int16_t* r, const int32_t* starts,
                  const int16_t* weights, int stride, int width, int16_t* out) {
#if KV_LANCZOS_SSE2
  switch (stride) {
    case 8:
      return ReducePlanes<1>(b, g, r, starts, weights, width, out);
    case 16:
      return ReducePlanes<2>(b, g, r, starts, weights, width, out);
    case 24:
      return ReducePlanes<3>(b, g, r, starts, weights, width, out);
    case 32:
      return ReducePlanes<4>(b, g, r, starts, weights, width, out);
    default:
      break;
  }
#endif
  for (int x = 0; x < width; ++x, out += 3, weights += stride) {
    const size_t s = size_t(starts[x]);
    int32_t sums[3] = {0, 0, 0};
    for (int k = 0; k < stride; ++k) {
      sums[0] += weights[k] * b[s + size_t(k)];
      sums[1] += weights[k] * g[s + size_t(k)];
      sums[2] += weights[k] * r[s + size_t(k)];
    }
    for (int c = 0; c < 3; ++c) out[c] = ToIntermediate(sums[c]);
  }
}

}  // namespace

namespace lanczos_detail {

// Rows go in pairs, each pair's two weights in one multiply-add.
void ReduceColumns(const int16_t* const* rows, const int32_t* weights, int count, size_t n,
                   int32_t* sums, uint8_t* out) {
  constexpr int32_t Half = 1 << (VerticalShift - 1);
  size_t x = 0;
#if KV_LANCZOS_SSE2
  for (; x + 8 <= n; x += 8) {
    __m128i lo = _mm_set1_epi32(Half), hi = lo;
    for (int k = 0; k < count; k += 2) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x));
      const bool pair = k + 1 < count;
      const __m128i c = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + x))
                             : _mm_setzero_si128();
      const uint32_t w0 = uint16_t(weights[k]), w1 = pair ? uint16_t(weights[k + 1]) : 0u;
      const __m128i w = _mm_set1_epi32(int32_t(w0 | w1 << 16));
      lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, c), w));
      hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, c), w));
    }
    const __m128i words =
        _mm_packs_epi32(_mm_srai_epi32(lo, VerticalShift), _mm_srai_epi32(hi, VerticalShift));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(words, words));
  }
#endif
  if (x == n) return;
  std::fill(sums + x, sums + n, Half);
  for (int k = 0; k < count; ++k) {
    const int16_t* row = rows[k];
    const int32_t wk = weights[k];
    for (size_t i = x; i < n; ++i) sums[i] += wk * row[i];
  }
  for (size_t i = x; i < n; ++i) out[i] = uint8_t(std::clamp(sums[i] >> VerticalShift, 0, 255));
}

}  // namespace lanczos_detail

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
  Adopt(PlanReduction(sourceWidth, sourceHeight, width, height));
  Prepare(firstRow, endRow);
}

LanczosRowStream::LanczosRowStream(int sourceWidth, int sourceHeight, int width, int height,
                                   const AxisPlacement& across, const AxisPlacement& down,
                                   int firstRow, int endRow, RowSink sink)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      width_(width),
      height_(height),
      firstRow_(firstRow),
      endRow_(endRow),
      sink_(std::move(sink)) {
  Adopt(PlanReduction(sourceWidth, sourceHeight, width, height, across, down));
  Prepare(firstRow, endRow);
}

void LanczosRowStream::Prepare(int firstRow, int endRow) {
  const int width = width_, height = height_;
  if (box_ > 1) {
    sums_.assign(size_t(sourceWidth_) * 3, 0);
    split_.assign(size_t(sourceWidth_) * 3, 0);
  }
  if (firstRow < 0 || endRow > height || firstRow > endRow) throw KvError("No such band of rows");
  if (firstRow < endRow) firstSourceRow_ = rows_.start[size_t(firstRow)] * box_;
  pushed_ = firstSourceRow_;
  emitted_ = firstRow;
  ring_.resize(size_t(rows_.maxCount) * size_t(width) * 3);
  ringRows_.resize(size_t(rows_.maxCount));
  columnSums_.resize(size_t(width) * 3);
  out_.resize(size_t(width) * 3);
  // The column weights in 16 bits (normalised Lanczos weights stay well within), each output
  // pixel's padded with zeros to a whole number of vectors; the planes read that far past a start.
  columnStride_ = (columns_.maxCount + 7) / 8 * 8;
  columnWeights_.assign(size_t(width) * size_t(columnStride_), 0);
  for (int x = 0; x < width; ++x)
    for (int k = 0; k < columns_.count[size_t(x)]; ++k) {
      const int32_t w = columns_.WeightsOf(x)[k];
      assert(w >= INT16_MIN && w <= INT16_MAX);
      columnWeights_[size_t(x) * size_t(columnStride_) + size_t(k)] = int16_t(w);
    }
  planeStride_ = size_t(box_ > 1 ? boxWidth_ : sourceWidth_) + size_t(columnStride_);
  planes_.assign(planeStride_ * 3, 0);
}

void LanczosRowStream::PushRow(const uint8_t* row, int bytesPerPixel) {
  assert(bytesPerPixel == 3 || bytesPerPixel == 4);
  if (pushed_ >= sourceHeight_) throw KvError("More picture rows than the picture's height");
  const int y = pushed_++;
  if (emitted_ == endRow_) return;
  int16_t* planes[3] = {planes_.data(), planes_.data() + planeStride_,
                        planes_.data() + 2 * planeStride_};
  if (box_ == 1) {
    SplitRow(row, bytesPerPixel, sourceWidth_, planes[0], planes[1], planes[2]);
    return PushPlanes(y);
  }
  // Column sums over the block's rows first, in colour planes (the block's first row split
  // straight into them), then box_ columns of each block together, averaged with rounding once
  // the block's rows are in.
  const size_t w = size_t(sourceWidth_);
  int16_t* sums = sums_.data();
  const int blockRows = y % box_ + 1;
  if (blockRows == 1) {
    SplitRow(row, bytesPerPixel, sourceWidth_, sums, sums + w, sums + 2 * w);
  } else {
    int16_t* split = split_.data();
    SplitRow(row, bytesPerPixel, sourceWidth_, split, split + w, split + 2 * w);
    AddRow(split, sums, 3 * w);
  }
  if (blockRows < box_ && y + 1 < sourceHeight_) return;
  for (int c = 0; c < 3; ++c) {
    const int16_t* sum = sums + size_t(c) * w;
    int16_t* out = planes[c];
    int bx = 0;
#if KV_LANCZOS_SSE2
    if (box_ == 2 && blockRows == 2) {
      // Four pixels a block, the common case: pairs added by a multiply-add, then a shift
      // instead of a division.
      const __m128i ones = _mm_set1_epi16(1), two = _mm_set1_epi32(2);
      for (; 2 * bx + 16 <= sourceWidth_; bx += 8) {
        const __m128i lo =
            _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 2 * bx)), ones);
        const __m128i hi = _mm_madd_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + 2 * bx + 8)), ones);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + bx),
                         _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(lo, two), 2),
                                         _mm_srai_epi32(_mm_add_epi32(hi, two), 2)));
      }
    }
#endif
    for (; bx < boxWidth_; ++bx) {
      const int first = bx * box_, end = std::min(first + box_, sourceWidth_);
      const int count = blockRows * (end - first);
      int total = 0;
      for (int x = first; x < end; ++x) total += sum[x];
      out[bx] = int16_t((total + count / 2) / count);
    }
  }
  PushPlanes(y / box_);
}

void LanczosRowStream::PushPlanes(int y) {
  const size_t rowLength = size_t(width_) * 3;
  const size_t slots = size_t(rows_.maxCount);
  const int16_t* b = planes_.data();
  const int16_t* g = b + planeStride_;
  const int16_t* r = g + planeStride_;
  int16_t* reduced = ring_.data() + size_t(y) % slots * rowLength;
  // A grey row (common: greyscale photographs come as three equal planes) needs one plane's sums.
  const size_t n = size_t(box_ > 1 ? boxWidth_ : sourceWidth_);
  if (std::equal(b, b + n, g) && std::equal(g, g + n, r))
    ReduceGreyPlane(b, columns_.start.data(), columnWeights_.data(), columnStride_, width_,
                    reduced);
  else
    ReducePlanes(b, g, r, columns_.start.data(), columnWeights_.data(), columnStride_, width_,
                 reduced);

  // A row of the ring is overwritten only once no output row still to come reads it: an output row
  // not yet emitted ends after this row, so it starts after the row this one replaces.
  while (emitted_ < endRow_ &&
         rows_.start[size_t(emitted_)] + rows_.count[size_t(emitted_)] <= y + 1) {
    const int first = rows_.start[size_t(emitted_)];
    const int count = rows_.count[size_t(emitted_)];
    for (int k = 0; k < count; ++k)
      ringRows_[size_t(k)] = ring_.data() + size_t(first + k) % slots * rowLength;
    ReduceColumns(ringRows_.data(), rows_.WeightsOf(emitted_), count, rowLength, columnSums_.data(),
                  out_.data());
    sink_(emitted_++, out_.data());
  }
}

namespace {
// Bands of output rows on the cores, each fed with just the source rows it reads: the same integer
// arithmetic on the same rows, so the bytes do not depend on the number of bands.
template <typename MakeBand>
Bitmap ReduceInBands(const Bitmap& source, int width, int height, const MakeBand& makeBand) {
  Bitmap result(width, height, 3);
  const int parts = std::min(PartsFor(size_t(source.Width()) * size_t(source.Height())), 2);
  RunInParts(parts, [&](int part) {
    const int firstRow = PartStart(0, height, parts, part, 1);
    const int endRow = PartStart(0, height, parts, part + 1, 1);
    int bpp = 0;
    LanczosRowStream band = makeBand(firstRow, endRow, [&](int i, const uint8_t* pixels) {
      std::copy(pixels, pixels + size_t(width) * 3, RowAddress(result, i, bpp));
    });
    int sb = 0;
    for (int y = band.FirstSourceRow(); !band.Finished() && y < source.Height(); ++y)
      band.PushRow(RowAddress(source, y, sb), source.BytesPerPixel());
  });
  return result;
}
}  // namespace

Bitmap LanczosFitToLimits(const Bitmap& source, int widthLimit, int heightLimit) {
  if (source.Width() <= widthLimit && source.Height() <= heightLimit) return CopyBitmap24(source);
  const PictureSize size = FittedSize(source.Width(), source.Height(), widthLimit, heightLimit);
  return ReduceInBands(source, size.width, size.height,
                       [&](int firstRow, int endRow, LanczosRowStream::RowSink sink) {
                         return LanczosRowStream(source.Width(), source.Height(), size.width,
                                                 size.height, firstRow, endRow, std::move(sink));
                       });
}

Bitmap LanczosReduce(const Bitmap& source, int width, int height, const AxisPlacement& across,
                     const AxisPlacement& down) {
  return ReduceInBands(source, width, height,
                       [&](int firstRow, int endRow, LanczosRowStream::RowSink sink) {
                         return LanczosRowStream(source.Width(), source.Height(), width, height,
                                                 across, down, firstRow, endRow, std::move(sink));
                       });
}

}  // namespace kv
