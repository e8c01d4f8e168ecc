// SPDX-License-Identifier: GPL-3.0-or-later
#include "imaging/Trellis.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>

namespace kv {

namespace {

void LengthsOf(const HuffmanTable& table, std::array<float, 256>& lengths) {
  lengths.fill(SymbolBits::Absent);
  size_t p = 0;
  for (int length = 1; length <= 16; ++length)
    for (int n = 0; n < table.bits[size_t(length)] && p < 256; ++n)
      lengths[table.values[p++]] = float(length);
}

inline int MagnitudeBits(int v) {
  return std::bit_width(unsigned(std::abs(v)));
}

constexpr int Eob = 0x00, Zrl = 0xF0;

}  // namespace

float TrellisLambda(double scale) {
  constexpr double Lambda = 0.0526, FullFromScale = 2;
  return float(Lambda * std::clamp(scale / FullFromScale, 0.0, 1.0));
}

SymbolBits BitsOfTables(const HuffmanTable& dc, const HuffmanTable& ac) {
  SymbolBits bits;
  LengthsOf(dc, bits.dc);
  LengthsOf(ac, bits.ac);
  return bits;
}

TrellisQuantiser::TrellisQuantiser(const std::array<uint16_t, 64>& steps, float lambda,
                                   Weighing weighing)
    : plain_(steps), lambda_(lambda), weighing_(weighing) {
  for (int i = 0; i < 64; ++i)
    inverseStep_[size_t(i)] = 1.0f / (8.0f * float(std::clamp<uint16_t>(steps[size_t(i)], 1, 255)));
}

void TrellisQuantiser::Quantise(const int16_t* dct, const SymbolBits& bits, int16_t* out) const {
  plain_.Quantise(dct, out);
  QuantiseRounded(dct, bits, out);
}

void TrellisQuantiser::QuantiseRounded(const int16_t* dct, const SymbolBits& bits,
                                       int16_t* out) const {
  uint64_t nonZero = NonZeroInZigzagOrder(out) & ~uint64_t(1);
  if (!nonZero) return;
  // The candidates: the positions (zigzag order) whose rounded level is not zero, 1 to count; 0
  // stands for the DC. The other coefficients are zero on every path, so their distortion is the
  // same for all and left out. Each candidate's magnitude in steps, and the distortion of zeroing
  // the candidates up to it (a prefix sum, so that a run's is one subtraction).
  int position[64], rounded[64];
  double x[64], zeroed[64];
  bool kept[64];  // zeroing it costs more than any path saves by that
  int count = 0;
  position[0] = 0;
  zeroed[0] = 0;
  kept[0] = true;
  // Coding a candidate a path zeroes, at its rounded level (an error of at most half a step), adds
  // at most two symbols' bits (its own and the longer run's split; fewer ZRLs, if anything) and its
  // magnitude bits: a candidate whose zeroing costs more than that is never zeroed.
  const double lambda = LambdaFor(dct);
  const double longestCode = std::max(SymbolBits::Absent, 16.0f);
  while (nonZero) {
    const int k = std::countr_zero(nonZero);
    nonZero &= nonZero - 1;
    const int n = ZigzagOrder[k];
    ++count;
    position[count] = k;
    rounded[count] = std::abs(int(out[n]));
    x[count] = std::abs(double(dct[n])) * double(inverseStep_[size_t(n)]);
    zeroed[count] = zeroed[count - 1] + x[count] * x[count];
    const int v = rounded[count];
    const double x2 = x[count] * x[count];
    kept[count] = x2 - 0.25 > lambda * (2 * longestCode + MagnitudeBits(v));
  }
  // best[i]: the least cost of coding up to candidate i with candidate i the last non-zero level
  // so far; from[i] the candidate before it on that path, level[i] its level.
  double best[64];
  int from[64], level[64];
  best[0] = 0;
  for (int i = 1; i <= count; ++i) {
    const int k = position[i];
    // The non-zero levels tried (zero is the path that skips the candidate): one less in
    // magnitude only where that takes a magnitude bit off (below a power of two); elsewhere it
    // would cost the same bits for more distortion.
    const int levels[2] = {rounded[i], rounded[i] - 1};
    const int tries = rounded[i] > 1 && (rounded[i] & (rounded[i] - 1)) == 0 ? 2 : 1;
    double own[2];
    int size[2];
    for (int t = 0; t < tries; ++t) {
      size[t] = MagnitudeBits(levels[t]);
      const double e = x[i] - levels[t];
      own[t] = e * e + lambda * size[t];
    }
    double cost = std::numeric_limits<double>::infinity();
    int leastFrom = 0, leastLevel = rounded[i];
    // From the nearest candidate back, until a path would have to zero one that no path zeroes.
    for (int j = i - 1; j >= 0; --j) {
      const double run0 = zeroed[i - 1] - zeroed[j];
      if (run0 >= cost) break;  // the zeroed ones alone cost more
      const int run = k - position[j] - 1;
      const double before = best[j] + run0 + lambda * double(run >> 4) * bits.ac[Zrl];
      if (before < cost) {
        const int r = (run & 15) << 4;
        for (int t = 0; t < tries; ++t) {
          const double c = before + own[t] + lambda * bits.ac[size_t(r | size[t])];
          if (c < cost) {
            cost = c;
            leastFrom = j;
            leastLevel = levels[t];
          }
        }
      }
      if (kept[j]) break;
    }
    best[i] = cost;
    from[i] = leastFrom;
    level[i] = leastLevel;
  }
  // The block ends after its last non-zero level with an end of block, unless that is position 63.
  double least = std::numeric_limits<double>::infinity();
  int last = 0;
  for (int i = 0; i <= count; ++i) {
    const double c =
        best[i] + (zeroed[count] - zeroed[i]) + (position[i] < 63 ? lambda * bits.ac[Eob] : 0.0);
    if (c < least) {
      least = c;
      last = i;
    }
  }
  for (int i = 1; i <= count; ++i) out[ZigzagOrder[position[i]]] = 0;
  for (int i = last; i > 0; i = from[i]) {
    const int n = ZigzagOrder[position[i]];
    out[n] = int16_t(dct[n] < 0 ? -level[i] : level[i]);
  }
}

double TrellisQuantiser::LambdaFor(const int16_t* dct) const {
  if (weighing_ == Weighing::Fixed) return lambda_;
  // Squares of 16-bit values, summed exactly in 64 bits (which vectorises).
  int64_t energy = 0;
  for (int i = 1; i < 64; ++i) energy += int32_t(dct[i]) * int32_t(dct[i]);
  return lambda_ * std::min(MostEnergyFactor, 1 + double(energy) / 63 / EnergyOffset);
}

double TrellisQuantiser::Cost(const int16_t* dct, const int16_t* levels,
                              const SymbolBits& bits) const {
  const double lambda = LambdaFor(dct);
  double cost = 0;
  int last = 0;
  for (int k = 1; k < 64; ++k) {
    const int n = ZigzagOrder[k];
    const double e = double(dct[n]) * inverseStep_[size_t(n)] - levels[n];
    cost += e * e;
    if (levels[n] == 0) continue;
    const int run = k - last - 1;
    const int size = MagnitudeBits(levels[n]);
    cost +=
        lambda * (double(run >> 4) * bits.ac[Zrl] + bits.ac[size_t((run & 15) << 4 | size)] + size);
    last = k;
  }
  if (last < 63) cost += lambda * bits.ac[Eob];
  return cost;
}

}  // namespace kv
