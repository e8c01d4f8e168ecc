// SPDX-License-Identifier: GPL-3.0-or-later
// The fast weights must be the extended computation's doubles exactly, or step aside. They are
// checked against software extended arithmetic (and the x87 unit where there is one) on the
// fractions real fits produce, random fractions, and products and sums built to lie next to a
// halfway point of the 64-bit or of the 53-bit rounding.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "imaging/BilinearWeights.h"

namespace kv {
namespace {

using bilinear::Exact;

struct Tally {
  long decided = 0, declined = 0;
};

// Compares one pair of fractions; a decided fast answer must equal the extended one.
void Check(double fy, double fx, Tally& tally) {
  double soft[4], fast[4], used[4];
  bilinear::ExtendedWeights<SoftExtended>(fy, fx, soft);
  bilinear::PixelWeights<SoftExtended>(fy, fx, used);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(used[i], soft[i]) << i << " fy=" << fy << " fx=" << fx;
#if KV_HAS_NATIVE_EXTENDED
  double native[4];
  bilinear::ExtendedWeights<NativeExtended>(fy, fx, native);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(native[i], soft[i]) << i << " fy=" << fy << " fx=" << fx;
#endif
  if (!bilinear::FastWeights(fy, fx, fast)) {
    ++tally.declined;
    return;
  }
  ++tally.decided;
  for (int i = 0; i < 4; ++i)
    ASSERT_EQ(fast[i], soft[i]) << i << " fy=" << std::hexfloat << fy << " fx=" << fx;
}

// The distinct fractions of an axis of `length` outputs over `source` inputs, as the fit plans it.
std::vector<double> Fractions(int source, int length) {
  std::vector<double> out;
  for (int k = 0; k < length; ++k) {
    double pos = SoftExtended::Ratio(int64_t(k) * source, length).ToDouble();
    if (pos > source - 1) pos = source - 1;
    out.push_back(pos - int(pos));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

TEST(BilinearWeights, FractionsOfRealFits) {
  struct Fit {
    int sourceWidth, sourceHeight, width, height;
  } fits[] = {
      {5472, 3648, 1400, 933},   {6000, 4000, 1400, 933},  {4000, 3000, 1400, 1050},
      {3648, 5472, 700, 1050},   {7952, 5304, 1575, 1050}, {1401, 1051, 1400, 1050},
      {12000, 9000, 4096, 3072}, {997, 1009, 331, 337},
  };
  Tally tally;
  for (const Fit& fit : fits) {
    const std::vector<double> rows = Fractions(fit.sourceHeight, fit.height);
    const std::vector<double> columns = Fractions(fit.sourceWidth, fit.width);
    // Every row fraction against a spread of column fractions (all of them for small fits).
    const size_t step = std::max<size_t>(1, rows.size() * columns.size() / 400000);
    for (size_t i = 0; i < rows.size(); ++i)
      for (size_t j = i % step; j < columns.size(); j += step) {
        Check(rows[i], columns[j], tally);
        if (::testing::Test::HasFatalFailure()) return;
      }
  }
  EXPECT_GT(tally.decided + tally.declined, 1400000);
  // The fast path is only worth having if it decides nearly always.
  EXPECT_LT(tally.declined * 100, tally.decided) << tally.declined << " declined";
}

TEST(BilinearWeights, RandomFractions) {
  std::mt19937_64 rng(28);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<int> scale(0, 60);
  Tally tally, uniform;
  for (int n = 0; n < 1500000; ++n) {
    // Mostly uniform; some scaled down, to reach small fractions and wide exponent gaps.
    double fy = unit(rng), fx = unit(rng);
    if (n % 4 == 1) fy = std::ldexp(fy, -scale(rng));
    if (n % 4 == 2) fx = std::ldexp(fx, -scale(rng));
    if (n % 97 == 0) fx = 0;
    if (n % 89 == 0) fy = 0;
    Check(fy, fx, n % 4 == 0 || n % 4 == 3 ? uniform : tally);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Uniform fractions are nearly always decided; the scaled ones below 2^-12 never are.
  EXPECT_LT(uniform.declined * 100, uniform.decided) << uniform.declined << " declined";
  EXPECT_GT(tally.declined, 0);
}

uint64_t InverseOdd(uint64_t n) {  // modulo 2^64, by Newton's iteration
  uint64_t x = n;
  for (int i = 0; i < 6; ++i) x *= 2 - n * x;
  return x;
}

// fy x fx = m x n x 2^-106 with m chosen so that m x n has given low bits: those bits say where
// the exact product lies between doubles (its low 52 or 53 bits, by its length) and between
// 64-bit values (its low 41 or 42 bits).
TEST(BilinearWeights, ProductsNextToHalfwayPoints) {
  std::mt19937_64 rng(64);
  constexpr uint64_t kMask53 = (uint64_t(1) << 53) - 1;
  struct Target {
    uint64_t low;  // the wanted low bits of m x n, modulo 2^53
    int spread;    // random offsets of up to 2^spread either side
  } targets[] = {
      {uint64_t(1) << 52, 0}, {uint64_t(1) << 52, 12}, {uint64_t(1) << 52, 41},
      {uint64_t(1) << 51, 0}, {uint64_t(1) << 51, 12}, {uint64_t(1) << 51, 40},
      {uint64_t(1) << 41, 2}, {uint64_t(1) << 40, 2},  {(uint64_t(3) << 51) | (1u << 20), 20},
  };
  Tally tally;
  for (const Target& target : targets) {
    for (int n = 0; n < 40000; ++n) {
      const uint64_t a = (rng() & kMask53) | (uint64_t(1) << 52) | 1;  // odd, 53 bits
      const int64_t offset =
          target.spread ? int64_t(rng() >> (63 - target.spread)) - (int64_t(1) << target.spread)
                        : 0;
      // 64-bit values at bits 42 and up: a random choice of them, with the wanted low bits.
      const uint64_t low = (target.low + uint64_t(offset)) & kMask53;
      const uint64_t m = (InverseOdd(a) * low) & kMask53;
      if (m == 0) continue;
      const double fy = std::ldexp(double(m), -53), fx = std::ldexp(double(a), -53);
      Check(fy, fx, tally);
      Check(fx, fy, tally);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
  EXPECT_GT(tally.declined, 1000);  // the cases built to be hard do reach the extended path
  EXPECT_GT(tally.decided, 1000);
}

// Sums a + b whose exact value lies next to a halfway point between doubles, or between 64-bit
// values, at set distances: the decided rounding must be the extended one's.
TEST(BilinearWeights, SumsNextToHalfwayPoints) {
  std::mt19937_64 rng(53);
  std::uniform_real_distribution<double> unit(0.5, 1.0);
  struct Near {
    double halfway;  // where, in spacings of doubles at hi: 0.5 between doubles, 2^-12 between
                     // 64-bit values
    double gap;      // the distance from it, in the same spacing
  } places[] = {{0.5, 0},           {0.5, 0x1p-12},  {0.5, -0x1p-12}, {0.5, 0x1p-11},
                {0.5, -0x1p-11},    {0.5, -0x1p-20}, {0.5, 0x1p-30},  {0x1p-12, 0},
                {0x1p-12, 0x1p-30}, {0.25, 0},       {0.25, 0x1p-13}, {0.25, -0x1p-12}};
  int declined = 0, decided = 0;
  for (const Near& place : places) {
    for (int n = 0; n < 20000; ++n) {
      for (const double sign : {1.0, -1.0}) {
        const double a = std::ldexp(unit(rng), -int(rng() % 8));
        // The spacing of doubles above a; some cases stand at a power of two, seen from below.
        const double base = n % 5 == 0 ? std::exp2(std::ceil(std::log2(a))) : a;
        const double spacing = std::ldexp(1.0, std::ilogb(base) - 52);
        const double b = sign * (place.halfway + place.gap) * spacing;
        const Exact sum = bilinear::TwoSum(base, b);
        double fast = 0;
        const double soft =
            (SoftExtended::FromDouble(base) + SoftExtended::FromDouble(b)).ToDouble();
#if KV_HAS_NATIVE_EXTENDED
        ASSERT_EQ(double((long double)base + (long double)b), soft);
#endif
        if (!bilinear::RoundedTwice(sum, fast)) {
          ++declined;
          continue;
        }
        ++decided;
        ASSERT_EQ(fast, soft) << std::hexfloat << base << " + " << b;
      }
    }
  }
  EXPECT_GT(declined, 10000);
  EXPECT_GT(decided, 10000);
}

}  // namespace
}  // namespace kv
