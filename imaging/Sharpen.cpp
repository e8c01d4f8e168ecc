#include "imaging/Sharpen.h"

#include <cassert>
#include <cmath>
#include <memory>
#include <new>
#include <string>

#include "platform/Error.h"
#include "platform/Memory.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define KV_SHARPEN_SSE2 1
#else
#define KV_SHARPEN_SSE2 0
#endif

// The AVX2 path is compiled for its own functions only and chosen when the processor has it.
#if KV_SHARPEN_SSE2 && (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KV_SHARPEN_AVX2 1
#define KV_AVX2 __attribute__((target("avx2")))
#else
#define KV_SHARPEN_AVX2 0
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
  AdviseLargePages(p, count * sizeof(T));
  return std::unique_ptr<T[]>(p);
}

// One step of the recursive filter: the current value weighted k, the smoothed neighbour 256 - k.
inline uint16_t Smooth(uint32_t value, uint32_t neighbour, uint32_t k, uint32_t j) {
  return uint16_t((value * k + neighbour * j) >> 8);
}

// The source byte pushed away from its blurred value by (d x a) / 100, clamped to a byte.
inline uint8_t Combine(int v, uint16_t smoothed, const int* change) {
  const int sharpened = v + change[v - ((smoothed + 64) >> 7) + 255];
  return uint8_t(sharpened < 0 ? 0 : sharpened > 255 ? 255 : sharpened);
}

// The plain filter, row by row: fill and smooth each row, smooth it against the row above (the
// downward column run needs only the rows above), then going up smooth each row against the row
// below and combine it at once. Used without vector instructions and for pictures under 3 pixels
// wide.
Bitmap SharpenPlain(const Bitmap& source, Bitmap result, uint32_t k, int a) {
  const int width = source.Width(), height = source.Height();
  const uint32_t j = 256 - k;
  const size_t rowValues = size_t(width) * 3;
  auto buffer = Allocate<uint16_t>(rowValues * (size_t(height) + 2), width, height);
  int sb = 0, rb = 0;
  for (int y = 0; y < height; ++y) {
    uint16_t* v = buffer.get() + size_t(y) * rowValues;
    const uint8_t* src = RowAddress(source, y, sb);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) v[3 * x + c] = uint16_t(src[x * sb + c] << 7);
    for (size_t i = 3; i < rowValues; ++i) v[i] = Smooth(v[i], v[i - 3], k, j);
    for (size_t i = rowValues - 3; i-- > 0;) v[i] = Smooth(v[i], v[i + 3], k, j);
    if (y > 0)
      for (size_t i = 0; i < rowValues; ++i) v[i] = Smooth(v[i], v[i - rowValues], k, j);
  }
  // (d x a) / 100 for every difference d from -255 to 255.
  int change[511];
  for (int d = -255; d <= 255; ++d) change[d + 255] = d * a / 100;
  // The upward run keeps its final rows in two spare rows instead of writing the buffer back.
  uint16_t* finals = buffer.get() + size_t(height) * rowValues;
  const uint16_t* below = nullptr;
  for (int y = height - 1; y >= 0; --y) {
    const uint16_t* row = buffer.get() + size_t(y) * rowValues;
    if (below) {
      uint16_t* final = finals + size_t(y & 1) * rowValues;
      for (size_t i = 0; i < rowValues; ++i) final[i] = Smooth(row[i], below[i], k, j);
      row = final;
    }
    below = row;
    const uint8_t* src = RowAddress(source, y, sb);
    uint8_t* out = RowAddress(result, y, rb);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) out[3 * x + c] = Combine(src[x * sb + c], row[3 * x + c], change);
  }
  return result;
}

#if KV_SHARPEN_SSE2
// Smooth for eight values at once in 16-bit lanes. Since v k + n j = 256 n + k (v - n), the step
// is n + floor(k (v - n) / 256), and the high half of the signed product (v - n) x (k << 8) is that
// floor exactly while k << 8 fits in 16 signed bits (k < 128); for k > 128 the same holds with the
// roles of v and n swapped and j in place of k; k = 128 is (v + n) >> 1. Values stay <= 32640, so
// the differences fit in 16 signed bits.
template <int Mode>
inline __m128i Step(__m128i value, __m128i neighbour, __m128i factor) {
  if constexpr (Mode == 0)
    return _mm_add_epi16(neighbour, _mm_mulhi_epi16(_mm_sub_epi16(value, neighbour), factor));
  else if constexpr (Mode == 1)
    return _mm_srli_epi16(_mm_add_epi16(value, neighbour), 1);
  else
    return _mm_add_epi16(value, _mm_mulhi_epi16(_mm_sub_epi16(neighbour, value), factor));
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

inline __m128i Load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The blocks of N values of a row of `count` >= N values; the last block overlaps the one
// before it when `count` is not a multiple of 8, which is harmless as every block's results
// depend only on data no block writes.
template <size_t N = 8, class F>
inline void ForEachBlock(size_t count, F block) {
  for (size_t i = 0; i + N <= count; i += N) block(i);
  if (count % N) block(count - N);
}

// Sixteen rows at once, as two groups of eight (`rows` are their bytes, 3 per pixel; rows past
// the picture repeat its last row). Each group is filled and transposed into its `lanes` (value i
// of the eight rows in one vector), so that the row runs go along the vectors with a step of 3
// (the next pixel's same channel); the six runs (two groups, three channels) are independent and
// kept in registers, so they overlap. Then each group is transposed back and, going down,
// smoothed against the row above (`above`, or none for the picture's first row); the first
// `count` rows are stored from `out` on.
template <int Mode>
void SmoothRowGroups(const uint8_t* const* rows, size_t rowValues, __m128i* lanes, const uint16_t* above,
                     uint16_t* out, int count, __m128i factor) {
  const __m128i zero = _mm_setzero_si128();
  __m128i* const second = lanes + rowValues;
  for (int g = 0; g < 2; ++g)
    ForEachBlock(rowValues, [&](size_t i) {
      __m128i m[8];
      for (int r = 0; r < 8; ++r)
        m[r] = _mm_slli_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[8 * g + r] + i)), zero), 7);
      Transpose8(m);
      for (int r = 0; r < 8; ++r) lanes[g * rowValues + i + r] = m[r];
    });
  __m128i a0 = lanes[0], a1 = lanes[1], a2 = lanes[2], b0 = second[0], b1 = second[1], b2 = second[2];
  for (size_t i = 3; i < rowValues; i += 3) {
    lanes[i] = a0 = Step<Mode>(lanes[i], a0, factor);
    second[i] = b0 = Step<Mode>(second[i], b0, factor);
    lanes[i + 1] = a1 = Step<Mode>(lanes[i + 1], a1, factor);
    second[i + 1] = b1 = Step<Mode>(second[i + 1], b1, factor);
    lanes[i + 2] = a2 = Step<Mode>(lanes[i + 2], a2, factor);
    second[i + 2] = b2 = Step<Mode>(second[i + 2], b2, factor);
  }
  for (size_t i = rowValues - 3; i >= 3; i -= 3) {
    lanes[i - 1] = a2 = Step<Mode>(lanes[i - 1], a2, factor);
    second[i - 1] = b2 = Step<Mode>(second[i - 1], b2, factor);
    lanes[i - 2] = a1 = Step<Mode>(lanes[i - 2], a1, factor);
    second[i - 2] = b1 = Step<Mode>(second[i - 2], b1, factor);
    lanes[i - 3] = a0 = Step<Mode>(lanes[i - 3], a0, factor);
    second[i - 3] = b0 = Step<Mode>(second[i - 3], b0, factor);
  }
  for (int g = 0; g < 2 && count > 8 * g; ++g) {
    uint16_t* first = out + size_t(8 * g) * rowValues;
    const uint16_t* up = g ? first - rowValues : above;
    const int n = count - 8 * g < 8 ? count - 8 * g : 8;
    ForEachBlock(rowValues, [&](size_t i) {
      __m128i m[8];
      for (int r = 0; r < 8; ++r) m[r] = lanes[g * rowValues + i + r];
      Transpose8(m);
      __m128i s = up ? Step<Mode>(m[0], Load(up + i), factor) : m[0];
      Store(first + i, s);
      for (int r = 1; r < n; ++r) {
        s = Step<Mode>(m[r], s, factor);
        Store(first + size_t(r) * rowValues + i, s);
      }
    });
  }
}

// Eight result bytes: v + trunc((v - b) x a / 100) clamped, b = (smoothed + 64) >> 7, for
// |a| <= 128 so that the product fits in 16 signed bits. For |x| <= 32640 the high half of
// x x 20972, shifted right by 5, is floor(x / 100 x 1.0000229), off by less than 0.0075 and so
// floor(x / 100); adding 1 for negative x makes it truncate toward zero.
inline void CombineEight(uint8_t* out, const uint8_t* src, __m128i smoothed, __m128i amount) {
  const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src)), _mm_setzero_si128());
  const __m128i blurred = _mm_srli_epi16(_mm_add_epi16(smoothed, _mm_set1_epi16(64)), 7);
  const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(v, blurred), amount);
  const __m128i q = _mm_sub_epi16(_mm_srai_epi16(_mm_mulhi_epi16(x, _mm_set1_epi16(20972)), 5), _mm_srai_epi16(x, 15));
  const __m128i r = _mm_add_epi16(v, q);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(r, r));
}

// The same for sixteen bytes.
inline void CombineSixteen(uint8_t* out, const uint8_t* src, __m128i low, __m128i high, __m128i amount) {
  const __m128i bytes = Load(src), zero = _mm_setzero_si128();
  auto half = [&](__m128i v, __m128i smoothed) {
    const __m128i blurred = _mm_srli_epi16(_mm_add_epi16(smoothed, _mm_set1_epi16(64)), 7);
    const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(v, blurred), amount);
    return _mm_add_epi16(v, _mm_sub_epi16(_mm_srai_epi16(_mm_mulhi_epi16(x, _mm_set1_epi16(20972)), 5), _mm_srai_epi16(x, 15)));
  };
  Store(out, _mm_packus_epi16(half(_mm_unpacklo_epi8(bytes, zero), low), half(_mm_unpackhi_epi8(bytes, zero), high)));
}

// The buffer's rows and the small rows around them, in one allocation.
struct alignas(16) Chunk {
  uint8_t bytes[16];
};
struct Work {
  std::unique_ptr<Chunk[]> memory;
  uint16_t* buffer;     // the whole picture's values
  __m128i* lanes;       // two groups of eight transposed rows
  uint16_t* finals[2];  // the upward run's last two rows
  uint8_t* packed[16];  // 4-byte source rows repacked to 3 bytes
};

Work Prepare(size_t rowValues, int width, int height, bool packs) {
  const size_t row16 = (rowValues * 2 + 15) / 16, row8 = (rowValues + 15) / 16;
  // One spare chunk so that the lanes can start on 32 bytes for the AVX2 path.
  const size_t total =
      (rowValues * size_t(height) * 2 + 15) / 16 + 1 + 2 * rowValues + 2 * row16 + (packs ? 16 * row8 : 0);
  Work w{Allocate<Chunk>(total, width, height), nullptr, nullptr, {}, {}};
  __m128i* p = reinterpret_cast<__m128i*>(w.memory.get());
  w.buffer = reinterpret_cast<uint16_t*>(p);
  p += (rowValues * size_t(height) * 2 + 15) / 16;
  if (reinterpret_cast<uintptr_t>(p) % 32) ++p;
  w.lanes = p;
  p += 2 * rowValues;
  for (auto& f : w.finals) f = reinterpret_cast<uint16_t*>(p), p += row16;
  if (packs)
    for (auto& b : w.packed) b = reinterpret_cast<uint8_t*>(p), p += row8;
  return w;
}

// The source row's channel bytes, 3 per pixel (a 4-byte row is repacked into `spare`).
const uint8_t* SourceBytes(const Bitmap& source, int y, uint8_t* spare) {
  int bpp = 0;
  const uint8_t* src = RowAddress(source, y, bpp);
  if (bpp == 3) return src;
  for (int x = 0; x < source.Width(); ++x, src += bpp)
    for (int c = 0; c < 3; ++c) spare[3 * x + c] = src[c];
  return spare;
}

// Two sweeps with the same results as the four whole-buffer passes: going down, sixteen rows at a
// time are filled, run along themselves and run against the row above (the downward column run
// needs only rows above it); going up, each row is run against the row below and, being final,
// combined at once. The buffer is written once and read once.
template <int Mode>
Bitmap SharpenVector(const Bitmap& source, Bitmap result, uint32_t k, int a) {
  const int width = source.Width(), height = source.Height();
  const size_t rowValues = size_t(width) * 3;
  const __m128i factor = _mm_set1_epi16(int16_t(Mode == 0 ? k << 8 : (256 - k) << 8));
  Work w = Prepare(rowValues, width, height, source.BytesPerPixel() != 3);

  for (int y = 0; y < height; y += 16) {
    const uint8_t* rows[16];
    for (int r = 0; r < 16; ++r)
      rows[r] = y + r < height ? SourceBytes(source, y + r, w.packed[r]) : rows[r - 1];
    uint16_t* out = w.buffer + size_t(y) * rowValues;
    SmoothRowGroups<Mode>(rows, rowValues, w.lanes, y > 0 ? out - rowValues : nullptr, out,
                          height - y < 16 ? height - y : 16, factor);
  }

  const bool vectorCombine = a >= -128 && a <= 128;
  const __m128i amount = _mm_set1_epi16(int16_t(a));
  int change[511];
  for (int d = -255; d <= 255; ++d) change[d + 255] = d * a / 100;
  const uint16_t* below = nullptr;
  for (int y = height - 1; y >= 0; --y) {
    const uint16_t* row = w.buffer + size_t(y) * rowValues;
    uint16_t* final = w.finals[y & 1];
    const uint8_t* src = SourceBytes(source, y, w.packed[0]);
    int rb = 0;
    uint8_t* out = RowAddress(result, y, rb);
    if (rowValues >= 16 && vectorCombine) {
      ForEachBlock<16>(rowValues, [&](size_t i) {
        __m128i low = Load(row + i), high = Load(row + i + 8);
        if (below) {
          Store(final + i, low = Step<Mode>(low, Load(below + i), factor));
          Store(final + i + 8, high = Step<Mode>(high, Load(below + i + 8), factor));
        }
        CombineSixteen(out + i, src + i, low, high, amount);
      });
    } else {
      ForEachBlock(rowValues, [&](size_t i) {
        __m128i s = Load(row + i);
        if (below) Store(final + i, s = Step<Mode>(s, Load(below + i), factor));
        if (vectorCombine) CombineEight(out + i, src + i, s, amount);
      });
    }
    if (below) row = final;
    below = row;
    if (!vectorCombine)
      for (size_t i = 0; i < rowValues; ++i) out[i] = Combine(src[i], row[i], change);
  }
  return result;
}
#endif

#if KV_SHARPEN_AVX2
// The AVX2 path: the same two sweeps with 256-bit vectors. The two groups of eight rows sit in the
// two 128-bit halves, as the unpack instructions work within the halves.
template <int Mode>
KV_AVX2 inline __m256i Step(__m256i value, __m256i neighbour, __m256i factor) {
  if constexpr (Mode == 0)
    return _mm256_add_epi16(neighbour, _mm256_mulhi_epi16(_mm256_sub_epi16(value, neighbour), factor));
  else if constexpr (Mode == 1)
    return _mm256_srli_epi16(_mm256_add_epi16(value, neighbour), 1);
  else
    return _mm256_add_epi16(value, _mm256_mulhi_epi16(_mm256_sub_epi16(neighbour, value), factor));
}

// Transpose8 in each half.
KV_AVX2 inline void Transpose8(__m256i* m) {
  const __m256i t0 = _mm256_unpacklo_epi16(m[0], m[1]), t1 = _mm256_unpackhi_epi16(m[0], m[1]);
  const __m256i t2 = _mm256_unpacklo_epi16(m[2], m[3]), t3 = _mm256_unpackhi_epi16(m[2], m[3]);
  const __m256i t4 = _mm256_unpacklo_epi16(m[4], m[5]), t5 = _mm256_unpackhi_epi16(m[4], m[5]);
  const __m256i t6 = _mm256_unpacklo_epi16(m[6], m[7]), t7 = _mm256_unpackhi_epi16(m[6], m[7]);
  const __m256i u0 = _mm256_unpacklo_epi32(t0, t2), u1 = _mm256_unpackhi_epi32(t0, t2);
  const __m256i u2 = _mm256_unpacklo_epi32(t1, t3), u3 = _mm256_unpackhi_epi32(t1, t3);
  const __m256i u4 = _mm256_unpacklo_epi32(t4, t6), u5 = _mm256_unpackhi_epi32(t4, t6);
  const __m256i u6 = _mm256_unpacklo_epi32(t5, t7), u7 = _mm256_unpackhi_epi32(t5, t7);
  m[0] = _mm256_unpacklo_epi64(u0, u4), m[1] = _mm256_unpackhi_epi64(u0, u4);
  m[2] = _mm256_unpacklo_epi64(u1, u5), m[3] = _mm256_unpackhi_epi64(u1, u5);
  m[4] = _mm256_unpacklo_epi64(u2, u6), m[5] = _mm256_unpackhi_epi64(u2, u6);
  m[6] = _mm256_unpacklo_epi64(u3, u7), m[7] = _mm256_unpackhi_epi64(u3, u7);
}

KV_AVX2 inline __m256i Load256(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
KV_AVX2 inline void Store256(void* p, __m256i v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }

// Where block b of `blocks` blocks of n values starts in a row of `count` >= n values: the last one
// ends at the row's end and may overlap the one before (see ForEachBlock; plain loops here, as
// lambdas would not take the functions' instruction set).
inline size_t BlockAt(size_t b, size_t blocks, size_t count, size_t n) { return b + 1 < blocks ? b * n : count - n; }

// SmoothRowGroups with the groups in the halves: `lanes` holds value i of rows 0..7 in the low half
// and of rows 8..15 in the high half; three runs (one per channel). Needs 16 values a row.
template <int Mode>
KV_AVX2 void SmoothRowGroups256(const uint8_t* const* rows, size_t rowValues, __m256i* lanes, const uint16_t* above,
                                uint16_t* out, int count, __m256i factor) {
  const __m256i zero = _mm256_setzero_si256();
  const size_t blocks = (rowValues + 15) / 16;
  for (size_t b = 0; b < blocks; ++b) {
    const size_t i = BlockAt(b, blocks, rowValues, 16);
    __m256i lo[8], hi[8];
    for (int r = 0; r < 8; ++r) {
      const __m256i bytes = _mm256_inserti128_si256(_mm256_castsi128_si256(Load(rows[r] + i)), Load(rows[8 + r] + i), 1);
      lo[r] = _mm256_slli_epi16(_mm256_unpacklo_epi8(bytes, zero), 7);
      hi[r] = _mm256_slli_epi16(_mm256_unpackhi_epi8(bytes, zero), 7);
    }
    Transpose8(lo);
    Transpose8(hi);
    for (int r = 0; r < 8; ++r) lanes[i + r] = lo[r], lanes[i + 8 + r] = hi[r];
  }
  __m256i a0 = lanes[0], a1 = lanes[1], a2 = lanes[2];
  for (size_t i = 3; i < rowValues; i += 3) {
    lanes[i] = a0 = Step<Mode>(lanes[i], a0, factor);
    lanes[i + 1] = a1 = Step<Mode>(lanes[i + 1], a1, factor);
    lanes[i + 2] = a2 = Step<Mode>(lanes[i + 2], a2, factor);
  }
  for (size_t i = rowValues - 3; i >= 3; i -= 3) {
    lanes[i - 1] = a2 = Step<Mode>(lanes[i - 1], a2, factor);
    lanes[i - 2] = a1 = Step<Mode>(lanes[i - 2], a1, factor);
    lanes[i - 3] = a0 = Step<Mode>(lanes[i - 3], a0, factor);
  }
  for (size_t b = 0; b < blocks; ++b) {
    const size_t i = BlockAt(b, blocks, rowValues, 16);
    __m256i lo[8], hi[8];
    for (int r = 0; r < 8; ++r) lo[r] = lanes[i + r], hi[r] = lanes[i + 8 + r];
    Transpose8(lo);
    Transpose8(hi);
    // lo[r] is row r's values i..i+7 and row 8 + r's in its halves, hi[r] the same for i+8..i+15.
    for (int r = 0; r < count; ++r)
      Store256(out + size_t(r) * rowValues + i, r < 8 ? _mm256_permute2x128_si256(lo[r], hi[r], 0x20)
                                                      : _mm256_permute2x128_si256(lo[r - 8], hi[r - 8], 0x31));
  }
  // The downward run row by row, so that the steps along a row are independent. The row's last
  // block is computed first and stored last, as it may overlap the block before it.
  const size_t last = rowValues - 16;
  for (int r = 0; r < count; ++r) {
    uint16_t* row = out + size_t(r) * rowValues;
    const uint16_t* up = r ? row - rowValues : above;
    if (!up) continue;
    const __m256i tail = Step<Mode>(Load256(row + last), Load256(up + last), factor);
    for (size_t i = 0; i < last; i += 16) Store256(row + i, Step<Mode>(Load256(row + i), Load256(up + i), factor));
    Store256(row + last, tail);
  }
}

// CombineSixteen for sixteen values.
KV_AVX2 inline __m256i Sharpened(__m256i v, __m256i smoothed, __m256i amount) {
  const __m256i blurred = _mm256_srli_epi16(_mm256_add_epi16(smoothed, _mm256_set1_epi16(64)), 7);
  const __m256i x = _mm256_mullo_epi16(_mm256_sub_epi16(v, blurred), amount);
  return _mm256_add_epi16(
      v, _mm256_sub_epi16(_mm256_srai_epi16(_mm256_mulhi_epi16(x, _mm256_set1_epi16(20972)), 5), _mm256_srai_epi16(x, 15)));
}

// Thirty-two result bytes from the smoothed values of the two halves.
KV_AVX2 inline void CombineThirtyTwo(uint8_t* out, const uint8_t* src, __m256i low, __m256i high, __m256i amount) {
  const __m256i v0 = _mm256_cvtepu8_epi16(Load(src)), v1 = _mm256_cvtepu8_epi16(Load(src + 16));
  const __m256i packed = _mm256_packus_epi16(Sharpened(v0, low, amount), Sharpened(v1, high, amount));
  Store256(out, _mm256_permute4x64_epi64(packed, 0xD8));  // the pack works within the halves
}

// SharpenVector with 256-bit vectors; needs 32 values a row.
template <int Mode>
KV_AVX2 Bitmap SharpenAvx2(const Bitmap& source, Bitmap result, uint32_t k, int a) {
  const int width = source.Width(), height = source.Height();
  const size_t rowValues = size_t(width) * 3;
  const __m256i factor = _mm256_set1_epi16(int16_t(Mode == 0 ? k << 8 : (256 - k) << 8));
  Work w = Prepare(rowValues, width, height, source.BytesPerPixel() != 3);
  __m256i* lanes = reinterpret_cast<__m256i*>(w.lanes);

  for (int y = 0; y < height; y += 16) {
    const uint8_t* rows[16];
    for (int r = 0; r < 16; ++r)
      rows[r] = y + r < height ? SourceBytes(source, y + r, w.packed[r]) : rows[r - 1];
    uint16_t* out = w.buffer + size_t(y) * rowValues;
    SmoothRowGroups256<Mode>(rows, rowValues, lanes, y > 0 ? out - rowValues : nullptr, out,
                             height - y < 16 ? height - y : 16, factor);
  }

  const bool vectorCombine = a >= -128 && a <= 128;
  const __m256i amount = _mm256_set1_epi16(int16_t(a));
  int change[511];
  for (int d = -255; d <= 255; ++d) change[d + 255] = d * a / 100;
  const uint16_t* below = nullptr;
  const size_t blocks32 = (rowValues + 31) / 32, blocks16 = (rowValues + 15) / 16;
  for (int y = height - 1; y >= 0; --y) {
    const uint16_t* row = w.buffer + size_t(y) * rowValues;
    uint16_t* final = w.finals[y & 1];
    const uint8_t* src = SourceBytes(source, y, w.packed[0]);
    int rb = 0;
    uint8_t* out = RowAddress(result, y, rb);
    if (vectorCombine) {
      for (size_t b = 0; b < blocks32; ++b) {
        const size_t i = BlockAt(b, blocks32, rowValues, 32);
        __m256i low = Load256(row + i), high = Load256(row + i + 16);
        if (below) {
          Store256(final + i, low = Step<Mode>(low, Load256(below + i), factor));
          Store256(final + i + 16, high = Step<Mode>(high, Load256(below + i + 16), factor));
        }
        CombineThirtyTwo(out + i, src + i, low, high, amount);
      }
    } else if (below) {
      for (size_t b = 0; b < blocks16; ++b) {
        const size_t i = BlockAt(b, blocks16, rowValues, 16);
        Store256(final + i, Step<Mode>(Load256(row + i), Load256(below + i), factor));
      }
    }
    if (below) row = final;
    below = row;
    if (!vectorCombine)
      for (size_t i = 0; i < rowValues; ++i) out[i] = Combine(src[i], row[i], change);
  }
  return result;
}

bool DetectAvx2() {
#if defined(__clang__) || defined(__GNUC__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}
#endif

}  // namespace

bool SharpenHasAvx2() {
#if KV_SHARPEN_AVX2
  static const bool has = DetectAvx2();
  return has;
#else
  return false;
#endif
}

template <bool Vector>
Bitmap SharpenBitmapWith(const Bitmap& source, double radius, double amount, SharpenVectors vectors) {
  Bitmap result(source.Width(), source.Height(), 3);
  if (result.Empty()) return result;
  const uint32_t k = uint32_t(SharpenCoefficient(radius));
  const int a = int(std::nearbyint(amount));
  (void)vectors;
#if KV_SHARPEN_AVX2
  if (Vector && vectors == SharpenVectors::Widest && source.Width() >= 11 && SharpenHasAvx2()) {
    if (k < 128) return SharpenAvx2<0>(source, std::move(result), k, a);
    if (k == 128) return SharpenAvx2<1>(source, std::move(result), k, a);
    return SharpenAvx2<2>(source, std::move(result), k, a);
  }
#endif
#if KV_SHARPEN_SSE2
  if (Vector && source.Width() >= 3) {
    if (k < 128) return SharpenVector<0>(source, std::move(result), k, a);
    if (k == 128) return SharpenVector<1>(source, std::move(result), k, a);
    return SharpenVector<2>(source, std::move(result), k, a);
  }
#endif
  return SharpenPlain(source, std::move(result), k, a);
}

template Bitmap SharpenBitmapWith<false>(const Bitmap&, double, double, SharpenVectors);
template Bitmap SharpenBitmapWith<true>(const Bitmap&, double, double, SharpenVectors);

Bitmap SharpenBitmap(const Bitmap& source, double radius, double amount) {
  return SharpenBitmapWith<true>(source, radius, amount);
}

}  // namespace kv
