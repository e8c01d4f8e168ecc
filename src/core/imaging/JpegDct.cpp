// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/JpegDct.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "imaging/ChromaHalving.h"
#include "imaging/Parallel.h"
#include "platform/Error.h"

namespace kv {

namespace {

// ---- Colour: YCbCr in 16-bit fixed point, rounded as libjpeg-turbo rounds ----

constexpr int ColourBits = 16;
constexpr int32_t Fix16(double x) {
  return int32_t(x * (1 << ColourBits) + 0.5);
}
constexpr int32_t Half16 = 1 << (ColourBits - 1);
constexpr int32_t ChromaOffset = 128 << ColourBits;

inline uint8_t Luma(int r, int g, int b) {
  return uint8_t((Fix16(0.299) * r + Fix16(0.587) * g + Fix16(0.114) * b + Half16) >> ColourBits);
}
// A rounding of a half less a unit keeps the largest result at 255.
inline uint8_t BlueDifference(int r, int g, int b) {
  return uint8_t(
      (-Fix16(0.16874) * r - Fix16(0.33126) * g + Fix16(0.5) * b + ChromaOffset + Half16 - 1) >>
      ColourBits);
}
inline uint8_t RedDifference(int r, int g, int b) {
  return uint8_t(
      (Fix16(0.5) * r - Fix16(0.41869) * g - Fix16(0.08131) * b + ChromaOffset + Half16 - 1) >>
      ColourBits);
}

// One row of the picture into three rows `width` wide, the last pixel repeated past the right edge.
template <int Bpp>
void ConvertRow(const uint8_t* row, int pixels, int width, uint8_t* y, uint8_t* cb, uint8_t* cr) {
  for (int x = 0; x < pixels; ++x) {
    const uint8_t* p = row + size_t(x) * Bpp;
    const int b = p[0], g = p[1], r = p[2];
    y[x] = Luma(r, g, b);
    cb[x] = BlueDifference(r, g, b);
    cr[x] = RedDifference(r, g, b);
  }
  std::fill(y + pixels, y + width, y[pixels - 1]);
  std::fill(cb + pixels, cb + width, cb[pixels - 1]);
  std::fill(cr + pixels, cr + width, cr[pixels - 1]);
}

// ---- The accurate integer forward DCT (Loeffler, Ligtenberg and Moschytz) ----

constexpr int ConstBits = 13;
constexpr int Pass1Bits = 2;
constexpr int32_t Fix13(double x) {
  return int32_t(x * (1 << ConstBits) + 0.5);
}
constexpr int32_t C0298 = Fix13(0.298631336), C0390 = Fix13(0.390180644),
                  C0541 = Fix13(0.541196100), C0765 = Fix13(0.765366865),
                  C0899 = Fix13(0.899976223), C1175 = Fix13(1.175875602),
                  C1501 = Fix13(1.501321110), C1847 = Fix13(1.847759065),
                  C1961 = Fix13(1.961570560), C2053 = Fix13(2.053119869),
                  C2562 = Fix13(2.562915447), C3072 = Fix13(3.072711026);

inline int32_t Descale(int32_t x, int bits) {
  return (x + (1 << (bits - 1))) >> bits;
}

// Eight 8-point transforms side by side: v[k][lane] is point k of transform `lane`. The even
// outputs are shifted left by evenShift (the first pass) or descaled by -evenShift bits (the
// second); the rest are descaled by oddBits. Lanes make plain loops the compiler vectorises.
template <int EvenShift, int OddBits>
inline void Dct8Lanes(int32_t (&v)[8][8]) {
  for (int l = 0; l < 8; ++l) {
    int32_t t0 = v[0][l] + v[7][l], t7 = v[0][l] - v[7][l];
    int32_t t1 = v[1][l] + v[6][l], t6 = v[1][l] - v[6][l];
    int32_t t2 = v[2][l] + v[5][l], t5 = v[2][l] - v[5][l];
    int32_t t3 = v[3][l] + v[4][l], t4 = v[3][l] - v[4][l];

    const int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    if constexpr (EvenShift >= 0) {
      v[0][l] = (t10 + t11) * (1 << EvenShift);
      v[4][l] = (t10 - t11) * (1 << EvenShift);
    } else {
      v[0][l] = Descale(t10 + t11, -EvenShift);
      v[4][l] = Descale(t10 - t11, -EvenShift);
    }
    const int32_t rotated = (t12 + t13) * C0541;
    v[2][l] = Descale(rotated + t13 * C0765, OddBits);
    v[6][l] = Descale(rotated - t12 * C1847, OddBits);

    int32_t z1 = t4 + t7, z2 = t5 + t6, z3 = t4 + t6, z4 = t5 + t7;
    const int32_t z5 = (z3 + z4) * C1175;
    t4 *= C0298;
    t5 *= C2053;
    t6 *= C3072;
    t7 *= C1501;
    z1 *= -C0899;
    z2 *= -C2562;
    z3 = z3 * -C1961 + z5;
    z4 = z4 * -C0390 + z5;
    v[7][l] = Descale(t4 + z1 + z3, OddBits);
    v[5][l] = Descale(t5 + z2 + z4, OddBits);
    v[3][l] = Descale(t6 + z2 + z3, OddBits);
    v[1][l] = Descale(t7 + z1 + z4, OddBits);
  }
}

// The block whose top left sample is at (x, y) of a plane; rows past `rows` repeat the last. Rows
// are transformed first, then columns.
void ForwardDctBlock(const uint8_t* plane, int width, int rows, int x, int y, int16_t* out) {
  int32_t v[8][8];  // first the rows side by side: v[column][row]
  for (int r = 0; r < 8; ++r) {
    const uint8_t* row = plane + size_t(std::min(y + r, rows - 1)) * size_t(width) + size_t(x);
    for (int c = 0; c < 8; ++c) v[c][r] = int32_t(row[c]) - 128;
  }
  Dct8Lanes<Pass1Bits, ConstBits - Pass1Bits>(v);
  int32_t u[8][8];  // then the columns side by side: u[row][column]
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) u[r][c] = v[c][r];
  Dct8Lanes<-Pass1Bits, ConstBits + Pass1Bits>(u);
  for (int k = 0; k < 64; ++k) out[k] = int16_t(u[k / 8][k % 8]);
}

int CeilDiv(int a, int b) {
  return (a + b - 1) / b;
}

// The blocks of block row `by` of a component from `rows` rows of samples `width` wide.
void TransformBlockRow(const uint8_t* samples, int width, int rows, int by, DctComponent& comp) {
  for (int bx = 0; bx < comp.blocksWide; ++bx)
    ForwardDctBlock(
        samples, width, rows, bx * 8, 0,
        comp.coefficients.get() + (size_t(by) * size_t(comp.blocksWide) + size_t(bx)) * 64);
}

// Unit rows first..end (8 picture rows, or 16 when chroma is halved), each converted into a strip
// of its own and transformed from there: the converted picture is never held whole. Rows past the
// bottom repeat the last, and halved chroma rows past the last one repeat it.
// The chroma planes, when halved beforehand (ChromaHalving::Fitted), come in `halved` (Cb, Cr),
// each as wide as half the strip and as high as its component's blocks.
void TransformUnitRows(const Bitmap& picture, int width, int first, int end, DctPicture& dct,
                       const std::array<std::vector<uint8_t>, 2>* halved, bool transformLuma) {
  const int most = dct.fullChroma || dct.grey ? 1 : 2;
  const int stripRows = 8 * most;
  std::array<std::vector<uint8_t>, 3> strip;
  for (auto& plane : strip) plane.resize(size_t(width) * size_t(stripRows));
  std::vector<uint8_t> half(size_t(width / 2) * 8);
  const int halfHeight = CeilDiv(dct.height, 2);
  int bpp = 3;
  for (int unit = first; unit < end; ++unit) {
    for (int s = 0; s < stripRows; ++s) {
      const uint8_t* row = RowAddress(picture, std::min(unit * stripRows + s, dct.height - 1), bpp);
      const size_t at = size_t(s) * size_t(width);
      (bpp == 4 ? ConvertRow<4> : ConvertRow<3>)(row, dct.width, width, strip[0].data() + at,
                                                 strip[1].data() + at, strip[2].data() + at);
    }
    DctComponent& luma = dct.components[0];
    for (int b = 0; transformLuma && b < most && unit * most + b < luma.blocksHigh; ++b)
      TransformBlockRow(strip[0].data() + size_t(b) * 8 * size_t(width), width, 8, unit * most + b,
                        luma);
    for (int c = 1; c < dct.Components(); ++c) {
      if (most == 1) {
        TransformBlockRow(strip[size_t(c)].data(), width, 8, unit, dct.components[size_t(c)]);
        continue;
      }
      const int halfWidth = width / 2;
      if (halved) {
        TransformBlockRow((*halved)[size_t(c - 1)].data() + size_t(unit) * 8 * size_t(halfWidth),
                          halfWidth, 8, unit, dct.components[size_t(c)]);
        continue;
      }
      for (int i = 0; i < 8; ++i) {
        uint8_t* out = half.data() + size_t(i) * size_t(halfWidth);
        if (unit * 8 + i >= halfHeight) {
          std::copy_n(half.data() + size_t(halfHeight - 1 - unit * 8) * size_t(halfWidth),
                      halfWidth, out);
          continue;
        }
        const uint8_t* a = strip[size_t(c)].data() + size_t(2 * i) * size_t(width);
        const uint8_t* b = a + width;
        // The rounding bias alternates 1, 2 along each row.
        for (int x = 0; x < halfWidth; ++x)
          out[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 1 + (x & 1)) >> 2);
      }
      TransformBlockRow(half.data(), halfWidth, 8, unit, dct.components[size_t(c)]);
    }
  }
}

// ---- Huffman symbols ----

inline int MagnitudeBits(int v) {
  return std::bit_width(unsigned(std::abs(v)));
}

}  // namespace

namespace {

// The picture's Cb or Cr (c 1 or 2) halved by HalveChroma, padded (the last column and row
// repeated) to `halfWidth` columns and `rows` rows.
std::vector<uint8_t> FittedHalf(const Bitmap& picture, int c, int halfWidth, int rows, int parts) {
  const int w = picture.Width(), h = picture.Height();
  std::vector<uint8_t> plane(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y) {
    int bpp = 3;
    const uint8_t* p = RowAddress(picture, y, bpp);
    uint8_t* out = plane.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x, p += bpp)
      out[x] = c == 1 ? BlueDifference(p[2], p[1], p[0]) : RedDifference(p[2], p[1], p[0]);
  }
  const std::vector<uint8_t> halved = HalveChroma(plane.data(), w, h, parts);
  const int hw = (w + 1) / 2, hh = (h + 1) / 2;
  std::vector<uint8_t> padded(size_t(halfWidth) * size_t(rows));
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = halved.data() + size_t(std::min(y, hh - 1)) * size_t(hw);
    uint8_t* out = padded.data() + size_t(y) * size_t(halfWidth);
    std::copy_n(in, hw, out);
    std::fill(out + hw, out + halfWidth, in[hw - 1]);
  }
  return padded;
}

DctPicture MakeDct(const Bitmap& picture, bool fullChroma, bool grey, KeptThread* helper,
                   ChromaHalving halving, const DctPicture* lumaOf) {
  if (picture.Empty()) throw KvError("Cannot encode an empty picture");
  try {
    DctPicture dct;
    dct.width = picture.Width();
    dct.height = picture.Height();
    dct.fullChroma = fullChroma;
    dct.grey = grey;
    const int most = fullChroma || grey ? 1 : 2;  // the largest sampling factor
    for (int c = 0; c < dct.Components(); ++c) {
      DctComponent& comp = dct.components[size_t(c)];
      comp.hSampling = comp.vSampling = c == 0 ? most : 1;
      comp.blocksWide = CeilDiv(CeilDiv(dct.width * comp.hSampling, most), 8);
      comp.blocksHigh = CeilDiv(CeilDiv(dct.height * comp.vSampling, most), 8);
    }
    for (int c = 0; c < dct.Components(); ++c) {
      DctComponent& comp = dct.components[size_t(c)];
      comp.coefficients.reset(new int16_t[size_t(comp.blocksWide) * size_t(comp.blocksHigh) * 64]);
    }
    // The luma's blocks are the same for any chroma sampling (each padded by repeating the last
    // pixel): taken from a DCT of the same picture when one is given.
    const DctComponent& luma = dct.components[0];
    const bool lumaTaken = lumaOf && lumaOf->width == dct.width && lumaOf->height == dct.height &&
                           lumaOf->components[0].coefficients &&
                           lumaOf->components[0].blocksWide == luma.blocksWide &&
                           lumaOf->components[0].blocksHigh == luma.blocksHigh;
    if (lumaTaken)
      std::copy_n(lumaOf->components[0].coefficients.get(),
                  size_t(luma.blocksWide) * size_t(luma.blocksHigh) * 64, luma.coefficients.get());
    // Strips as wide as the widest padded component needs (halving reads two columns for each
    // chroma one).
    const int width =
        most == 1 ? dct.components[0].blocksWide * 8 : dct.components[1].blocksWide * 16;
    const int units = CeilDiv(dct.height, 8 * most);
    const int parts = PartsFor(size_t(width) * size_t(dct.height));
    // Fitted chroma is halved whole beforehand: each halved sample depends on the whole plane
    // (if less and less with distance).
    std::optional<std::array<std::vector<uint8_t>, 2>> halved;
    if (most == 2 && halving == ChromaHalving::Fitted) {
      const int rows = dct.components[1].blocksHigh * 8;
      halved.emplace();
      // The two planes side by side, each on half the threads.
      const int planesAtOnce = parts >= 2 ? 2 : 1;
      RunInParts(planesAtOnce, [&](int part) {
        for (int c = 1 + part; c <= 2; c += planesAtOnce)
          (*halved)[size_t(c - 1)] =
              FittedHalf(picture, c, width / 2, rows, std::max(1, parts / planesAtOnce));
      });
    }
    const std::function<void(int)> work = [&](int part) {
      TransformUnitRows(picture, width, PartStart(0, units, parts, part, 1),
                        PartStart(0, units, parts, part + 1, 1), dct, halved ? &*halved : nullptr,
                        !lumaTaken);
    };
    if (helper && parts <= 2)
      helper->Run(parts, work);
    else
      RunInParts(parts, work);
    return dct;
  } catch (const std::bad_alloc&) {
    throw KvError("Not enough memory to encode the picture");
  }
}

}  // namespace

DctPicture ForwardDct(const Bitmap& picture, bool fullChroma, KeptThread* helper,
                      ChromaHalving halving, const DctPicture* lumaOf) {
  return MakeDct(picture, fullChroma, false, helper, halving, lumaOf);
}

DctPicture ForwardDctGrey(const Bitmap& picture, KeptThread* helper) {
  return MakeDct(picture, false, true, helper, ChromaHalving::Average, nullptr);
}

bool IsGrey(const Bitmap& picture) {
  int bpp = 3;
  for (int y = 0; y < picture.Height(); ++y) {
    const uint8_t* p = RowAddress(picture, y, bpp);
    for (int x = 0; x < picture.Width(); ++x, p += bpp)
      if (p[0] != p[1] || p[1] != p[2]) return false;
  }
  return true;
}

Quantiser::Quantiser(const std::array<uint16_t, 64>& steps) {
  // The DCT above is eight times the true one: the divisor is the step times 8. The division
  // rounds to nearest, done as a multiply by a 16-bit reciprocal keeping the high half, then a
  // multiply by scale keeping the high half (a shift right by 16 less its power of two).
  for (int i = 0; i < 64; ++i) {
    const uint32_t divisor = uint32_t(std::clamp<uint16_t>(steps[size_t(i)], 1, 255)) << 3;
    int r = 16 + std::bit_width(divisor) - 1;
    uint32_t quotient = (1u << r) / divisor;
    const uint32_t remainder = (1u << r) % divisor;
    uint32_t correction = divisor / 2;
    if (remainder == 0) {
      quotient >>= 1;
      --r;
    } else if (remainder <= divisor / 2) {
      ++correction;
    } else {
      ++quotient;
    }
    reciprocal_[size_t(i)] = uint16_t(quotient);
    correction_[size_t(i)] = uint16_t(correction);
    scale_[size_t(i)] = uint16_t(1u << (32 - r));
  }
}

void Quantiser::Quantise(const int16_t* dct, int16_t* out) const {
#if defined(__SSE2__)
  // Eight at a time in 16-bit lanes: a magnitude plus its correction stays below 65536.
  for (int i = 0; i < 64; i += 8) {
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dct + i));
    const __m128i sign = _mm_srai_epi16(t, 15);
    __m128i q = _mm_sub_epi16(_mm_xor_si128(t, sign), sign);
    q = _mm_add_epi16(q,
                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&correction_[size_t(i)])));
    q = _mm_mulhi_epu16(q,
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(&reciprocal_[size_t(i)])));
    q = _mm_mulhi_epu16(q, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&scale_[size_t(i)])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                     _mm_sub_epi16(_mm_xor_si128(q, sign), sign));
  }
#else
  for (int i = 0; i < 64; ++i) {
    const int t = dct[i];
    const uint32_t magnitude = uint32_t(t < 0 ? -t : t) + correction_[size_t(i)];
    const uint32_t q = (((magnitude * reciprocal_[size_t(i)]) >> 16) * scale_[size_t(i)]) >> 16;
    out[i] = int16_t(t < 0 ? -int(q) : int(q));
  }
#endif
}

namespace {

// Which coefficients of a block (natural order) are not zero, a bit each, in zigzag order: a
// natural-order mask made eight at a time, its bytes then moved by table.
struct ZigzagBits {
  std::array<std::array<uint64_t, 256>, 8> byByte{};
  ZigzagBits() {
    int position[64];
    for (int k = 0; k < 64; ++k) position[ZigzagOrder[k]] = k;
    for (int b = 0; b < 8; ++b)
      for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit)
          if (v >> bit & 1) byByte[size_t(b)][size_t(v)] |= uint64_t(1) << position[b * 8 + bit];
  }
};
const ZigzagBits zigzagBits;

}  // namespace

uint64_t NonZeroInZigzagOrder(const int16_t* block) {
  uint64_t natural = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 64; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i + 8));
    const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
    natural |= uint64_t(uint16_t(~_mm_movemask_epi8(zeros))) << i;
  }
#else
  for (int i = 0; i < 64; ++i) natural |= uint64_t(block[i] != 0) << i;
#endif
  uint64_t zigzag = 0;
  for (int b = 0; b < 8; ++b) zigzag |= zigzagBits.byByte[size_t(b)][natural >> (8 * b) & 0xFF];
  return zigzag;
}

void CountBlockSymbols(const int16_t* block, int& lastDc, SymbolCounts& counts) {
  counts.dc[size_t(MagnitudeBits(block[0] - lastDc))]++;
  lastDc = block[0];
  uint64_t nonZero = NonZeroInZigzagOrder(block) & ~uint64_t(1);
  int last = 0;
  while (nonZero) {
    const int k = std::countr_zero(nonZero);
    nonZero &= nonZero - 1;
    int run = k - last - 1;
    for (; run > 15; run -= 16) counts.ac[0xF0]++;
    counts.ac[size_t(run * 16 + MagnitudeBits(block[ZigzagOrder[k]]))]++;
    last = k;
  }
  if (last < 63) counts.ac[0]++;  // end of block
}

HuffmanTable OptimalHuffmanTable(const std::array<long, 257>& counts) {
  std::array<long, 257> freq = counts;
  freq[256] = 1;  // a pseudo-symbol, so that no real code is all ones
  std::array<int, 257> codeLength{};
  std::array<int, 257> next;  // the next symbol in the same branch
  next.fill(-1);
  auto smallest = [&](int other) {
    int symbol = -1;
    long least = 1000000000L;
    for (int i = 0; i <= 256; ++i)
      if (freq[size_t(i)] && freq[size_t(i)] <= least && i != other) {
        least = freq[size_t(i)];
        symbol = i;
      }
    return symbol;
  };
  // Huffman's procedure: merge the two rarest branches until one is left, lengthening the codes of
  // every symbol in both.
  for (;;) {
    int c1 = smallest(-1);
    int c2 = smallest(c1);
    if (c2 < 0) break;
    freq[size_t(c1)] += freq[size_t(c2)];
    freq[size_t(c2)] = 0;
    ++codeLength[size_t(c1)];
    while (next[size_t(c1)] >= 0) {
      c1 = next[size_t(c1)];
      ++codeLength[size_t(c1)];
    }
    next[size_t(c1)] = c2;
    ++codeLength[size_t(c2)];
    while (next[size_t(c2)] >= 0) {
      c2 = next[size_t(c2)];
      ++codeLength[size_t(c2)];
    }
  }
  std::array<int, 258> bits{};
  int longest = 0;
  for (int length : codeLength)
    if (length) {
      ++bits[size_t(length)];
      longest = std::max(longest, length);
    }
  // Codes longer than 16 bits, two at a time: one takes their prefix, and a shorter code becomes
  // the prefix of two (section K.2).
  for (int i = longest; i > 16; --i)
    while (bits[size_t(i)] > 0) {
      int j = i - 2;
      while (bits[size_t(j)] == 0) --j;
      bits[size_t(i)] -= 2;
      bits[size_t(i - 1)]++;
      bits[size_t(j + 1)] += 2;
      bits[size_t(j)]--;
    }
  int i = 16;
  while (bits[size_t(i)] == 0) --i;
  bits[size_t(i)]--;  // the pseudo-symbol's code
  HuffmanTable table;
  for (int k = 0; k <= 16; ++k) table.bits[size_t(k)] = uint8_t(bits[size_t(k)]);
  size_t p = 0;
  for (int length = 1; length <= longest; ++length)
    for (int symbol = 0; symbol < 256; ++symbol)
      if (codeLength[size_t(symbol)] == length) table.values[p++] = uint8_t(symbol);
  return table;
}

}  // namespace kv
