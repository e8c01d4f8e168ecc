// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bilinear fit's four weights of one output pixel. They are defined by extended arithmetic
// (ExtendedWeights), each step rounded to 64 bits and then stored as a double. FastWeights gives
// the same doubles from exact double-double arithmetic (Knuth's TwoSum, Dekker's TwoProduct): the
// exact value of each step is known as hi + lo, and unless it lies near a place where rounding to
// 64 bits and then to 53 could differ from rounding once, the double is hi. In those rare cases it
// returns false and the caller takes the extended path, so a machine without an x87 unit
// (WebAssembly, ARM) does not pay for software extended arithmetic per pixel.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "imaging/ExtendedReal.h"

namespace kv::bilinear {

// w[0] for (r0, c0), w[1] (r0, c1), w[2] (r1, c0), w[3] (r1, c1); fy and fx are the fractions.
template <class X>
void ExtendedWeights(double fy, double fx, double* w) {
  const double w11 = (X::FromDouble(fy) * X::FromDouble(fx)).ToDouble();
  const double w10 = (X::FromDouble(fy) - X::FromDouble(w11)).ToDouble();
  const double w01 = (X::FromDouble(fx) - X::FromDouble(w11)).ToDouble();
  w[0] = (X::FromInt(1) - X::FromDouble(fx) - X::FromDouble(w10)).ToDouble();
  w[1] = w01;
  w[2] = w10;
  w[3] = w11;
}

// An exact value hi + lo with hi the double nearest to it.
struct Exact {
  double hi = 0, lo = 0;
};

inline Exact TwoSum(double a, double b) {
  const double s = a + b;
  const double bb = s - a;
  return {s, (a - (s - bb)) + (b - bb)};
}

// Exact while no part falls below the normal range: the callers keep their operands above 2^-400.
// A processor's fused multiply-add gives the error directly; elsewhere Veltkamp's split does, which
// needs every product rounded on its own (no contraction into a fused multiply-add).
inline Exact TwoProduct(double a, double b) {
#if defined(__FP_FAST_FMA) || defined(__FMA__) || defined(__ARM_FEATURE_FMA)
  const double p = a * b;
  return {p, std::fma(a, b, -p)};
#else
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplit * a, cb = kSplit * b;
  const double ah = ca - (ca - a), bh = cb - (cb - b);
  const double al = a - ah, bl = b - bh;
  return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
#endif
}

// Whether v, with |v.lo| not below 2^-11 of the spacing from a halfway point, is a 64-bit value
// (a multiple of 2^-11 of the spacing of doubles at hi on lo's side), which then rounds to the
// nearest double, halves to even, as v.hi is. False for tiny or huge values.
inline bool OnExtendedGrid(Exact v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v.hi, sizeof bits);
  const int field = int(bits >> 52) & 0x7FF;
  if (field < 0x100 || field > 0x700) return false;
  const uint64_t spacingBits = uint64_t(field - 52) << 52;
  double spacing = 0;
  std::memcpy(&spacing, &spacingBits, sizeof spacing);
  // Below a power of two the spacing is half that above.
  if ((bits & ((uint64_t(1) << 52) - 1)) == 0 && (v.lo < 0) != (v.hi < 0)) spacing *= 0.5;
  // Adding and taking away 1.5 x 2^52 grid steps rounds |lo| (below 2^51 of them) to a multiple.
  const double lo = std::fabs(v.lo), big = spacing * 0x1.8p41;
  return (lo + big) - big == lo;
}

// The value of v rounded to 64 bits and then to a double, when that is sure to be v.hi. Closer
// than 2^-11 of the spacing of doubles to a halfway point, the 64-bit rounding may land on the
// halfway point itself; farther, both roundings stay on hi's side of it. hi + lo (1 + 2^-10) still
// rounding to hi, with the spacing on lo's side, tells the latter. hi must be a normal double.
inline bool RoundedTwice(Exact v, double& out) {
  out = v.hi;
  return v.hi + v.lo * (1 + 0x1p-10) == v.hi || OnExtendedGrid(v);
}

// The doubles of ExtendedWeights, or false (w partly written) where the extended path must decide.
inline bool FastWeights(double fy, double fx, double* w) {
  // Fractions in [0, 1): zero, or far enough above the subnormals for TwoProduct to be exact. From
  // 2^-12 up, 1 - fx is exact in 64 bits, so its rounding step is no step.
  const auto usable = [](double f, double least) { return f == 0 || (f >= least && f < 1); };
  if (!usable(fy, 0x1p-400) || !usable(fx, 0x1p-12)) return false;
  double w11 = 0, w10 = 0, w01 = 0, w00 = 0;
  bool sure = RoundedTwice(TwoProduct(fy, fx), w11);
  sure &= RoundedTwice(TwoSum(fy, -w11), w10);
  sure &= RoundedTwice(TwoSum(fx, -w11), w01);
  // 1 - fx - w10 as one exact pair: (1 - fx) is a_hi + a_lo, less w10 is b_hi + b_lo + a_lo, whose
  // two small parts add exactly unless their bits lie too far apart.
  const Exact a = TwoSum(1.0, -fx);
  const Exact b = TwoSum(a.hi, -w10);
  const Exact c = TwoSum(b.lo, a.lo);
  sure &= c.lo == 0;
  sure &= RoundedTwice(TwoSum(b.hi, c.hi), w00);
  if (!sure) return false;
  w[0] = w00;
  w[1] = w01;
  w[2] = w10;
  w[3] = w11;
  return true;
}

// What the fit uses: the fast doubles where they decide, else the extended computation. Where the
// x87 unit is native it is used directly, being as fast.
template <class X>
void PixelWeights(double fy, double fx, double* w) {
  if constexpr (!std::is_same_v<X, SoftExtended>) {
    ExtendedWeights<X>(fy, fx, w);
  } else {
    if (!FastWeights(fy, fx, w)) ExtendedWeights<X>(fy, fx, w);
  }
}

}  // namespace kv::bilinear
