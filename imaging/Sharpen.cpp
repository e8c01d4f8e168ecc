#include "imaging/Sharpen.h"

#include <cassert>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "platform/Error.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KV_SHARPEN_SSE2 1
#else
#define KV_SHARPEN_SSE2 0
#endif

namespace kv {

template <class X>
double SharpenRadiusWith(int width, int height) {
  const int64_t sum = int64_t(width) * width + int64_t(height) * height;
  return (X::Sqrt(X::FromInt(sum)) / X::FromInt(1000)).ToDouble();
}

template <class X>
int SharpenCoefficientWith(double radius) {
  if (!(radius >= 0)) radius = 0;
  const X spread = X::FromDouble(radius) * X::Ratio(1478, 1000) * X::Ratio(6, 10) + X::Ratio(52, 100);
  const int64_t k = (X::FromInt(256) / spread).RoundHalfEven();
  return k > 255 ? 255 : int(k);
}

template double SharpenRadiusWith<SoftExtended>(int, int);
template int SharpenCoefficientWith<SoftExtended>(double);
#if KV_HAS_NATIVE_EXTENDED
template double SharpenRadiusWith<NativeExtended>(int, int);
template int SharpenCoefficientWith<NativeExtended>(double);
#endif

double SharpenRadius(int width, int height) { return SharpenRadiusWith<Extended>(width, height); }
int SharpenCoefficient(double radius) { return SharpenCoefficientWith<Extended>(radius); }

namespace {

// Memory for the filter: exhaustion becomes the program's error.
template <class T>
std::unique_ptr<T[]> Allocate(size_t count, int width, int height) {
  T* p = new (std::nothrow) T[count];
  if (!p)
    throw KvError("Not enough memory to sharpen a picture of " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels");
  return std::unique_ptr<T[]>(p);
}

// One step of the recursive filter: the current value weighted k, the smoothed neighbour 256 - k.
inline uint16_t Smooth(uint32_t value, uint32_t neighbour, uint32_t k, uint32_t j) {
  return uint16_t((value * k + neighbour * j) >> 8);
}

// Forwards then backwards along one row of `width` pixels, each channel separately.
void SmoothRow(uint16_t* v, int width, uint32_t k, uint32_t j) {
  for (int i = 3; i < 3 * width; i += 3) {
    v[i] = Smooth(v[i], v[i - 3], k, j);
    v[i + 1] = Smooth(v[i + 1], v[i - 2], k, j);
    v[i + 2] = Smooth(v[i + 2], v[i - 1], k, j);
  }
  for (int i = 3 * width - 6; i >= 0; i -= 3) {
    v[i] = Smooth(v[i], v[i + 3], k, j);
    v[i + 1] = Smooth(v[i + 1], v[i + 4], k, j);
    v[i + 2] = Smooth(v[i + 2], v[i + 5], k, j);
  }
}

void Fill(uint16_t* row, const uint8_t* src, int width, int bpp) {
  if (bpp == 3) {
    size_t i = 0;
#if KV_SHARPEN_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= size_t(width) * 3; i += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_slli_epi16(_mm_unpacklo_epi8(bytes, zero), 7));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 8), _mm_slli_epi16(_mm_unpackhi_epi8(bytes, zero), 7));
    }
#endif
    for (; i < size_t(width) * 3; ++i) row[i] = uint16_t(src[i] << 7);
  } else {
    for (int x = 0; x < width; ++x, src += bpp)
      for (int c = 0; c < 3; ++c) row[3 * x + c] = uint16_t(src[c] << 7);
  }
}

#if KV_SHARPEN_SSE2
// (value x k + neighbour x j) >> 8 for eight values at once: the pairs are multiplied and added
// in 32 bits (all factors fit in signed 16 bits: values <= 32640, k <= 255, j <= 256) and the
// results, again <= 32640, packed back.
inline __m128i SmoothVector(__m128i value, __m128i neighbour, __m128i kj) {
  const __m128i lo = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(value, neighbour), kj), 8);
  const __m128i hi = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(value, neighbour), kj), 8);
  return _mm_packs_epi32(lo, hi);
}

inline void Transpose8(__m128i* m) {
  const __m128i t0 = _mm_unpacklo_epi16(m[0], m[1]), t1 = _mm_unpackhi_epi16(m[0], m[1]);
  const __m128i t2 = _mm_unpacklo_epi16(m[2], m[3]), t3 = _mm_unpackhi_epi16(m[2], m[3]);
  const __m128i t4 = _mm_unpacklo_epi16(m[4], m[5]), t5 = _mm_unpackhi_epi16(m[4], m[5]);
  const __m128i t6 = _mm_unpacklo_epi16(m[6], m[7]), t7 = _mm_unpackhi_epi16(m[6], m[7]);
  const __m128i u0 = _mm_unpacklo_epi32(t0, t2), u1 = _mm_unpackhi_epi32(t0, t2);
  const __m128i u2 = _mm_unpacklo_epi32(t1, t3), u3 = _mm_unpackhi_epi32(t1, t3);
  const __m128i u4 = _mm_unpacklo_epi32(t4, t6), u5 = _mm_unpackhi_epi32(t4, t6);
  const __m128i u6 = _mm_unpacklo_epi32(t5, t7), u7 = _mm_unpackhi_epi32(t5, t7);
  m[0] = _mm_unpacklo_epi64(u0, u4), m[1] = _mm_unpackhi_epi64(u0, u4);
  m[2] = _mm_unpacklo_epi64(u1, u5), m[3] = _mm_unpackhi_epi64(u1, u5);
  m[4] = _mm_unpacklo_epi64(u2, u6), m[5] = _mm_unpackhi_epi64(u2, u6);
  m[6] = _mm_unpacklo_epi64(u3, u7), m[7] = _mm_unpackhi_epi64(u3, u7);
}

// The row runs of eight consecutive rows together: the rows are transposed into `lanes` (value i
// of the eight rows in one vector), smoothed along i with a step of 3 (the next pixel's same
// channel), and transposed back.
void SmoothEightRows(uint16_t* first, size_t rowValues, __m128i* lanes, __m128i kj) {
  size_t i = 0;
  for (; i + 8 <= rowValues; i += 8) {
    __m128i* block = lanes + i;
    for (int r = 0; r < 8; ++r)
      block[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + r * rowValues + i));
    Transpose8(block);
  }
  for (; i < rowValues; ++i) {
    alignas(16) uint16_t column[8];
    for (int r = 0; r < 8; ++r) column[r] = first[r * rowValues + i];
    lanes[i] = _mm_load_si128(reinterpret_cast<const __m128i*>(column));
  }
  for (i = 3; i < rowValues; ++i) lanes[i] = SmoothVector(lanes[i], lanes[i - 3], kj);
  for (i = rowValues - 3; i-- > 0;) lanes[i] = SmoothVector(lanes[i], lanes[i + 3], kj);
  for (i = 0; i + 8 <= rowValues; i += 8) {
    __m128i block[8];
    for (int r = 0; r < 8; ++r) block[r] = lanes[i + r];
    Transpose8(block);
    for (int r = 0; r < 8; ++r)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(first + r * rowValues + i), block[r]);
  }
  for (; i < rowValues; ++i) {
    alignas(16) uint16_t column[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(column), lanes[i]);
    for (int r = 0; r < 8; ++r) first[r * rowValues + i] = column[r];
  }
}
#endif

// One row of a column run: every value against its already smoothed neighbour row, into `out`
// (which may be `v`).
template <bool Vector>
void SmoothAcross(uint16_t* out, const uint16_t* v, const uint16_t* neighbour, size_t count, uint32_t k,
                  uint32_t j) {
  size_t i = 0;
#if KV_SHARPEN_SSE2
  if (Vector) {
    const __m128i kj = _mm_set1_epi32(int(j << 16 | k));
    for (; i + 8 <= count; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(neighbour + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), SmoothVector(a, b, kj));
    }
  }
#endif
  for (; i < count; ++i) out[i] = Smooth(v[i], neighbour[i], k, j);
}

// The source byte pushed away from its blurred value by (d x a) / 100, clamped to a byte.
inline uint8_t Combine(int v, uint16_t smoothed, const int* change) {
  const int sharpened = v + change[v - ((smoothed + 64) >> 7) + 255];
  return uint8_t(sharpened < 0 ? 0 : sharpened > 255 ? 255 : sharpened);
}

#if KV_SHARPEN_SSE2
// Combine for sixteen bytes at once, for |a| <= 128 so that d x a fits in 16 bits. The division
// by 100 truncates toward zero: |x| / 100 = (|x| x 41944) >> 22 for every |x| <= 32767.
// Returns how many values were done.
size_t CombineVector(uint8_t* out, const uint8_t* src, const uint16_t* smoothed, size_t count, int a) {
  const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(64);
  const __m128i amount = _mm_set1_epi16(int16_t(a)), magic = _mm_set1_epi16(int16_t(41944));
  auto half = [&](__m128i v, const uint16_t* s) {
    const __m128i blurred = _mm_srli_epi16(
        _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), round), 7);
    const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(v, blurred), amount);
    const __m128i sign = _mm_srai_epi16(x, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(x, sign), sign);
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(magnitude, magic), 6);
    return _mm_add_epi16(v, _mm_sub_epi16(_mm_xor_si128(q, sign), sign));
  };
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i lo = half(_mm_unpacklo_epi8(bytes, zero), smoothed + i);
    const __m128i hi = half(_mm_unpackhi_epi8(bytes, zero), smoothed + i + 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
  }
  return i;
}
#endif

}  // namespace

// The passes are fused into two sweeps with the same results as four whole-buffer passes: going
// down, rows are filled, smoothed along themselves (eight at a time where vectors are available)
// and then smoothed against the row above (the column run downwards needs only rows above it);
// going up, each row is smoothed against the row below and, being final, combined at once.
template <bool Vector>
Bitmap SharpenBitmapWith(const Bitmap& source, double radius, double amount) {
  const int width = source.Width(), height = source.Height();
  Bitmap result(width, height, 3);
  if (result.Empty()) return result;
  const uint32_t k = uint32_t(SharpenCoefficient(radius)), j = 256 - k;
  const int a = int(std::nearbyint(amount));
  const size_t rowValues = size_t(width) * 3;
  auto buffer = Allocate<uint16_t>(rowValues * size_t(height), width, height);

  int sb = 0, rb = 0;
  int y = 0;
#if KV_SHARPEN_SSE2
  if (Vector && height >= 8) {
    auto lanes = Allocate<__m128i>(rowValues, width, height);
    const __m128i kj = _mm_set1_epi32(int(j << 16 | k));
    for (; y + 8 <= height; y += 8) {
      uint16_t* first = buffer.get() + size_t(y) * rowValues;
      for (int r = 0; r < 8; ++r) {
        const uint8_t* src = RowAddress(source, y + r, sb);
        Fill(first + r * rowValues, src, width, sb);
      }
      SmoothEightRows(first, rowValues, lanes.get(), kj);
      for (int r = y == 0 ? 1 : 0; r < 8; ++r) {
        uint16_t* row = first + r * rowValues;
        SmoothAcross<Vector>(row, row, row - rowValues, rowValues, k, j);
      }
    }
  }
#endif
  for (; y < height; ++y) {
    uint16_t* row = buffer.get() + size_t(y) * rowValues;
    const uint8_t* src = RowAddress(source, y, sb);
    Fill(row, src, width, sb);
    SmoothRow(row, width, k, j);
    if (y > 0) SmoothAcross<Vector>(row, row, row - rowValues, rowValues, k, j);
  }

  // (d x a) / 100 for every difference d from -255 to 255.
  int change[511];
  for (int d = -255; d <= 255; ++d) change[d + 255] = d * a / 100;
  // The upward run keeps its final rows in two small rows instead of writing the buffer back.
  auto finals = Allocate<uint16_t>(rowValues * 2, width, height);
  const uint16_t* below = buffer.get() + size_t(height - 1) * rowValues;
  for (y = height - 1; y >= 0; --y) {
    const uint16_t* row = buffer.get() + size_t(y) * rowValues;
    if (y < height - 1) {
      uint16_t* final = finals.get() + size_t(y & 1) * rowValues;
      SmoothAcross<Vector>(final, row, below, rowValues, k, j);
      row = final;
    }
    below = row;
    const uint8_t* src = RowAddress(source, y, sb);
    uint8_t* out = RowAddress(result, y, rb);
    if (sb == 3) {
      size_t i = 0;
#if KV_SHARPEN_SSE2
      if (Vector && a >= -128 && a <= 128) i = CombineVector(out, src, row, rowValues, a);
#endif
      for (; i < rowValues; ++i) out[i] = Combine(src[i], row[i], change);
    } else {
      for (int x = 0; x < width; ++x, src += sb)
        for (int c = 0; c < 3; ++c) out[3 * x + c] = Combine(src[c], row[3 * x + c], change);
    }
  }
  return result;
}

template Bitmap SharpenBitmapWith<false>(const Bitmap&, double, double);
template Bitmap SharpenBitmapWith<true>(const Bitmap&, double, double);

Bitmap SharpenBitmap(const Bitmap& source, double radius, double amount) {
  return SharpenBitmapWith<true>(source, radius, amount);
}

}  // namespace kv
