// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rate-distortion optimised ("trellis") quantisation of one block: of the levels each AC
// coefficient may take (its rounded value, one less in magnitude, or zero), the choice whose
// distortion plus lambda times its Huffman bits is least, found by dynamic programming over the
// positions of the last non-zero coefficient, the runs of zeros between them (runs of 16 and more
// coded with ZRL symbols) and the end of block. The DC level stays the rounded one: it is coded
// against the previous block's, and changing it pays on the next block's symbol too.
#include <array>
#include <cstdint>

#include "imaging/JpegDct.h"

namespace kv {

// What each symbol of one DC and AC table pair costs, in bits: its code's length. A symbol the
// tables lack costs Absent bits (the tables are made again from what the blocks then use).
struct SymbolBits {
  static constexpr float Absent = 16;
  std::array<float, 256> dc{}, ac{};
};
SymbolBits BitsOfTables(const HuffmanTable& dc, const HuffmanTable& ac);

// The lambda of best quality's trellis for a flat block, for tables scaled by `scale` percent:
// 0.0526 squared steps a bit (MozJPEG's for a flat block, 2^-4.25 in these units), falling to 0
// (rounding) between scale 2 (quality 99) and 0 (quality 100), so that sizes still grow smoothly up
// to the finest tables, which no finer table follows to spend what the trellis saves. Measured
// against MozJPEG on photographs at 300 kb: a fixed 0.1 for every block, ramped from scale 4, lost
// smooth gradients and the finest rings of a zone plate.
float TrellisLambda(double scale);

// How a block's lambda grows with its detail when the quantiser weighs it (ByEnergy): by the mean
// square of its AC coefficients (DCT units) over EnergyOffset (2^16.5, as MozJPEG scales it),
// capped at MostEnergyFactor times the flat block's. Flat blocks, where every step shows, keep the
// least; larger caps cost the coarse tables of busy textures their detail (a brick wall at quality
// 50: 1.70 of butteraugli's 3-norm with 1.5, 1.80 with 2, 2.00 uncapped).
inline constexpr double EnergyOffset = 92681.9, MostEnergyFactor = 1.3;

class TrellisQuantiser {
 public:
  // steps: the quantisation table (natural order, 1 to 255). Distortion is counted in squared
  // steps of each coefficient, so that a table's fine coefficients weigh as its coarse ones do;
  // lambda is in those units per bit; with byEnergy it is a flat block's, and grows with each
  // block's detail (LambdaFor).
  enum class Weighing { Fixed, ByEnergy };
  TrellisQuantiser(const std::array<uint16_t, 64>& steps, float lambda,
                   Weighing weighing = Weighing::Fixed);

  // The levels chosen for one block of ForwardDct's coefficients (natural order) into out. The DC
  // and every coefficient rounding to zero are those of Quantiser.
  void Quantise(const int16_t* dct, const SymbolBits& bits, int16_t* out) const;
  // The same for a block that out already holds rounded by Quantiser (as a trial's first pass
  // leaves it), which is not rounded again.
  void QuantiseRounded(const int16_t* dct, const SymbolBits& bits, int16_t* out) const;
  // Distortion plus lambda times the AC bits (symbols and magnitude bits) of the levels given for
  // the block: what Quantise makes least.
  double Cost(const int16_t* dct, const int16_t* levels, const SymbolBits& bits) const;
  // The lambda the block's levels are chosen with.
  double LambdaFor(const int16_t* dct) const;

 private:
  Quantiser plain_;
  std::array<float, 64> inverseStep_{};  // natural order: 1 / (8 x step), as the DCT is 8 times
  float lambda_;
  Weighing weighing_;
};

}  // namespace kv
