// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture as libjpeg-turbo's baseline encoder sees it just before quantisation, made once so
// that each trial of the size search only quantises and counts. The sums are libjpeg-turbo's own
// (its YCbCr conversion, its chroma halving with alternating rounding, edges padded by repeating
// the last pixel, and its accurate integer forward DCT, whose results are eight times the true
// DCT), so that quantising them gives its coefficients to the bit.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "imaging/JpegCodec.h"
#include "imaging/Parallel.h"
#include "imaging/Raster.h"

namespace kv {

// The zigzag order: the natural index of the k-th coefficient coded.
inline constexpr uint8_t ZigzagOrder[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

struct DctComponent {
  int blocksWide = 0, blocksHigh = 0;
  int hSampling = 1, vSampling = 1;  // blocks of this component in a minimum coded unit
  // 64 per block in natural (row by row) order, blocks row by row.
  std::unique_ptr<int16_t[]> coefficients;
  const int16_t* Block(int row, int column) const {
    return coefficients.get() + (size_t(row) * size_t(blocksWide) + size_t(column)) * 64;
  }
};

struct DctPicture {
  int width = 0, height = 0;
  bool fullChroma = false;
  bool grey = false;                       // luma alone, for a greyscale file
  std::array<DctComponent, 3> components;  // Y, Cb, Cr
  int Components() const { return grey ? 1 : 3; }
};

// How halved (4:2:0) chroma is made: as libjpeg-turbo makes it (the average of each 2 x 2 square,
// the same coefficients to the bit), or the samples that come closest to the full chroma once a
// decoder has doubled them again (HalveForTriangleUpsampling), for a sharper colour at the same
// sampling.
enum class ChromaHalving { Average, Fitted };

// Throws KvError for an empty picture or when the memory cannot be had. With a helper, work worth
// no more than two threads is shared with its thread instead of one started for it.
DctPicture ForwardDct(const Bitmap& picture, bool fullChroma, KeptThread* helper = nullptr,
                      ChromaHalving halving = ChromaHalving::Average);
// The same for a greyscale file of a picture whose red, green and blue are equal everywhere: its
// luma (which is then the grey itself) alone, one block a unit.
DctPicture ForwardDctGrey(const Bitmap& picture, KeptThread* helper = nullptr);
// Whether red, green and blue are equal in every pixel.
bool IsGrey(const Bitmap& picture);

// One quantisation table (natural order, steps 1 to 255) as libjpeg-turbo applies it to the DCT
// above: the rounded division done as its multiply by a reciprocal, to the same bits.
class Quantiser {
 public:
  explicit Quantiser(const std::array<uint16_t, 64>& steps);
  void Quantise(const int16_t* dct, int16_t* out) const;

 private:
  std::array<uint16_t, 64> reciprocal_{}, correction_{}, scale_{};
};

// Symbol counts of one Huffman table pair (DC and AC), 257 each: the last is the reserved
// pseudo-symbol the table builder uses.
struct SymbolCounts {
  std::array<long, 257> dc{}, ac{};
};

// Which coefficients of a block (natural order) are not zero: bit k for the k-th in zigzag order.
uint64_t NonZeroInZigzagOrder(const int16_t* block);

// Counts the symbols baseline Huffman coding writes for one quantised block (natural order) whose
// component's previous DC value is lastDc, and updates lastDc.
void CountBlockSymbols(const int16_t* block, int& lastDc, SymbolCounts& counts);

// A Huffman table as a DHT segment holds it: bits[k] symbols of k bits (k 1 to 16), then the
// symbols by code length.
struct HuffmanTable {
  std::array<uint8_t, 17> bits{};
  std::array<uint8_t, 256> values{};
};

// The table the JPEG standard's procedure (section K.2, ties to the larger symbol, codes limited
// to 16 bits, no code of all ones) makes from the counts, as libjpeg's optimised coding does.
HuffmanTable OptimalHuffmanTable(const std::array<long, 257>& counts);

// Room for one encoding's quantised blocks, worth keeping between encodings of one picture.
struct QuantisedBlocks {
  std::array<std::vector<int16_t>, 3> components;
};

// The file EncodeJpegTuned(picture, tuned, markers) makes, from the picture's DCT (ForwardDct with
// tuned.fullChroma): quantised and counted here and the Huffman tables optimised from the counts,
// so that libjpeg only writes the codes. The blocks go in `room` when given (one encoding at a
// time in each). Throws KvError as that does, and when the chroma differs. With tuned.trellis the
// levels are chosen by TrellisQuantiser instead (TrellisLambda, against the tables that rounding
// would have), and the tables written are made from its levels; a grey DCT gives a one-component
// (greyscale) file. The quantising is shared among `parts` threads (the calling one and more), with
// the same bytes for any number.
std::vector<uint8_t> EncodeJpegTuned(const DctPicture& dct, const TunedEncoding& tuned,
                                     const std::vector<JpegMarker>& markers = {},
                                     QuantisedBlocks* room = nullptr, int parts = 1);

// About the size of the file EncodeJpegTuned would make, from the symbol counts of every fourth
// row of units (a picture of fewer than 32 rows, all of them) without coding them, the stuffed
// bytes after 0xFF estimated: rounded, under a twentieth of a trellis encoding's work, or with
// tuned.trellis trellised, a quarter of it. To guide a search; throws as the encoding does.
int64_t EstimateRoundedBytes(const DctPicture& dct, const TunedEncoding& tuned,
                             const std::vector<JpegMarker>& markers = {},
                             QuantisedBlocks* room = nullptr, int parts = 1);

}  // namespace kv
