// SPDX-License-Identifier: GPL-3.0-or-later
// Encoding from our own DCT through libjpeg's coefficient path: libjpeg takes the quantised blocks
// as they are and writes them with the Huffman tables we give, so it neither transforms nor
// counts (its counting pass is most of an optimised encoding's time).
#include "imaging/JpegEncoder.h"
// clang-format off
#include <jerror.h>
// clang-format on

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "imaging/JpegDct.h"
#include "imaging/Trellis.h"
#include "platform/Error.h"

namespace kv {

using namespace jpeg_parts;

namespace {

int RoundUp(int value, int multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

// libjpeg reads the blocks it writes through its memory manager's virtual arrays, which would be
// fresh memory for every encoding (with two encodings at once, asking the system for it costs
// more than the quantising). Ours hand it rows of blocks in memory we keep between encodings; it
// finds them through client_data.
struct OwnArrays {
  std::array<std::vector<JBLOCKROW>, 3> rows;  // every row of each component, padding included
  JBLOCKARRAY (*libjpegAccess)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean);
  jvirt_barray_ptr Handle(int c) { return reinterpret_cast<jvirt_barray_ptr>(&rows[size_t(c)]); }
};

JBLOCKARRAY AccessOwnArray(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start,
                           JDIMENSION count, boolean writable) {
  auto* own = static_cast<OwnArrays*>(cinfo->client_data);
  for (int c = 0; c < 3; ++c)
    if (array == own->Handle(c)) return own->rows[size_t(c)].data() + start;
  return own->libjpegAccess(cinfo, array, start, count, writable);
}

// Rows of blocks for each component in `room`, padded to whole minimum coded units as libjpeg
// reads them (it never reads the padding: rows past the last point at the last).
void MakeRows(const DctPicture& dct, QuantisedBlocks& room, OwnArrays& own) {
  for (int c = 0; c < dct.Components(); ++c) {
    const DctComponent& comp = dct.components[size_t(c)];
    std::vector<int16_t>& blocks = room.components[size_t(c)];
    blocks.resize(size_t(comp.blocksWide) * size_t(comp.blocksHigh) * 64);
    auto* first = reinterpret_cast<JBLOCKROW>(blocks.data());
    std::vector<JBLOCKROW>& rows = own.rows[size_t(c)];
    rows.resize(size_t(RoundUp(comp.blocksHigh, comp.vSampling)));
    for (size_t y = 0; y < rows.size(); ++y)
      rows[y] = first + std::min(y, size_t(comp.blocksHigh - 1)) * size_t(comp.blocksWide);
  }
}

// A step: the compressor set up for the DCT's picture and tuned, reading its blocks from `own`
// (which must outlive the encoding).
bool StartFromDct(EncodeState& e, const DctPicture& dct, const TunedEncoding& tuned, OwnArrays& own,
                  jvirt_barray_ptr* handles, char* message) {
  PrepareErrors(e);
  if (setjmp(e.err.jump)) {
    AbandonEncoding(e);
    std::strcpy(message, e.err.message);
    return false;
  }
  ConfigureEncoder(e, dct.width, dct.height, dct.Components(), 50, &tuned);
  jpeg_compress_struct& cinfo = e.cinfo;
  cinfo.optimize_coding = FALSE;  // the tables come from our own counts
  cinfo.client_data = &own;
  own.libjpegAccess = cinfo.mem->access_virt_barray;
  cinfo.mem->access_virt_barray = AccessOwnArray;
  for (int c = 0; c < 3; ++c) handles[c] = own.Handle(c);
  jpeg_write_coefficients(&cinfo, handles);
  return true;
}

bool WriteMarkersStep(EncodeState& e, const std::vector<JpegMarker>& markers, char* message) {
  if (setjmp(e.err.jump)) {
    AbandonEncoding(e);
    std::strcpy(message, e.err.message);
    return false;
  }
  WriteMarkers(e.cinfo, markers);
  return true;
}

// Minimum coded units: the blocks of each component in one, and how many there are.
struct Units {
  int wide, high;
};
Units UnitsOf(const DctPicture& dct) {
  const int most = dct.Components() == 1 || dct.fullChroma ? 1 : 2;
  return {(dct.width + 8 * most - 1) / (8 * most), (dct.height + 8 * most - 1) / (8 * most)};
}

// Calls visit(c, out, dct) for every block of one row of units in the order the scan codes them
// (unit by unit: luma's blocks, then each chroma's), out in libjpeg's arrays. The blocks that pad a
// unit past the picture's edge are libjpeg's own (no detail and the previous block's DC): dct is
// null.
template <typename Visit>
void ForEachBlockOfRow(const DctPicture& dct, const OwnArrays& own, int uy, Visit&& visit) {
  const int units = UnitsOf(dct).wide;
  for (int ux = 0; ux < units; ++ux)
    for (int c = 0; c < dct.Components(); ++c) {
      const DctComponent& comp = dct.components[size_t(c)];
      for (int yi = 0; yi < comp.vSampling; ++yi)
        for (int xi = 0; xi < comp.hSampling; ++xi) {
          const int by = uy * comp.vSampling + yi, bx = ux * comp.hSampling + xi;
          if (by >= comp.blocksHigh || bx >= comp.blocksWide)
            visit(c, nullptr, nullptr);
          else
            visit(c, own.rows[size_t(c)][size_t(by)][bx], comp.Block(by, bx));
        }
    }
}

// Luma's Huffman tables, and chroma's when there is colour.
int TablePairs(const DctPicture& dct) {
  return dct.Components() == 1 ? 1 : 2;
}

std::array<uint16_t, 64> StepsOf(const jpeg_compress_struct& cinfo, int c) {
  std::array<uint16_t, 64> steps;
  const JQUANT_TBL* table = cinfo.quant_tbl_ptrs[cinfo.comp_info[c].quant_tbl_no];
  for (int i = 0; i < 64; ++i) steps[size_t(i)] = uint16_t(table->quantval[i]);
  return steps;
}

// Calls quantise(c, out, dct) for every block of the picture and counts the symbols of the levels
// it leaves in out (luma's in counts[0], chroma's in counts[1]), in parts on several threads, rows
// of units shared out as the threads free up (rows of fine detail take longer). Each block's
// levels depend on its own coefficients alone, the DC's being rounded by `rounding`, so that a
// row's first DC is coded against the rounded DC of the row before's last block: the counts are
// the same for any number of parts.
template <typename Quantise>
void QuantiseAndCountInParts(const DctPicture& dct, const OwnArrays& own,
                             const std::array<std::optional<Quantiser>, 3>& rounding, int parts,
                             Quantise&& quantise, SymbolCounts* counts, int rowStep = 1) {
  const int rows = (UnitsOf(dct).high + rowStep - 1) / rowStep;
  parts = std::clamp(parts, 1, rows);
  std::vector<std::array<SymbolCounts, 2>> partCounts(static_cast<size_t>(parts));
  SharedRanges shared(rows, parts);
  RunInParts(parts, [&](int part) {
    SymbolCounts* mine = partCounts[size_t(part)].data();
    for (int taken = shared.Take(part); taken >= 0; taken = shared.Take(part)) {
      const int uy = taken * rowStep;
      int lastDc[3] = {0, 0, 0};
      for (int c = 0; c < dct.Components() && uy > 0; ++c) {
        // Every row of units holds at least one row of each component's blocks.
        const DctComponent& comp = dct.components[size_t(c)];
        const int by = std::min(uy * comp.vSampling - 1, comp.blocksHigh - 1);
        int16_t levels[64];
        rounding[size_t(c)]->Quantise(comp.Block(by, comp.blocksWide - 1), levels);
        lastDc[c] = levels[0];
      }
      ForEachBlockOfRow(dct, own, uy, [&](int c, int16_t* out, const int16_t* block) {
        SymbolCounts& table = mine[c == 0 ? 0 : 1];
        if (!block) {
          table.dc[0]++;
          table.ac[0]++;
          return;
        }
        quantise(c, out, block);
        CountBlockSymbols(out, lastDc[c], table);
      });
    }
  });
  for (int t = 0; t < 2; ++t) {
    counts[t] = SymbolCounts{};
    for (const auto& one : partCounts)
      for (size_t s = 0; s < 257; ++s) {
        counts[t].dc[s] += one[size_t(t)].dc[s];
        counts[t].ac[s] += one[size_t(t)].ac[s];
      }
  }
}

std::array<std::optional<Quantiser>, 3> Rounding(const DctPicture& dct,
                                                 const jpeg_compress_struct& cinfo) {
  std::array<std::optional<Quantiser>, 3> quantisers;
  for (int c = 0; c < dct.Components(); ++c) quantisers[size_t(c)].emplace(StepsOf(cinfo, c));
  return quantisers;
}

// Quantises every block into libjpeg's arrays by rounding and counts the symbols.
void QuantiseAndCount(const DctPicture& dct, const jpeg_compress_struct& cinfo,
                      const OwnArrays& own, int parts, SymbolCounts* counts) {
  const auto rounding = Rounding(dct, cinfo);
  QuantiseAndCountInParts(
      dct, own, rounding, parts,
      [&](int c, int16_t* out, const int16_t* block) { rounding[size_t(c)]->Quantise(block, out); },
      counts);
}

// The same by trellis quantisation of the rounded blocks against the bit costs of the tables made
// from `counts`, which then hold the new blocks' counts.
// The steps and the counts are those of every component and table pair; the rows of units those
// of the rounding pass (every rowStep-th).
void TrellisAndCount(const DctPicture& dct, const std::array<std::array<uint16_t, 64>, 3>& steps,
                     const OwnArrays& own, float lambda, int parts, SymbolCounts* counts,
                     int rowStep = 1) {
  SymbolBits bits[2];
  for (int t = 0; t < TablePairs(dct); ++t)
    bits[t] = BitsOfTables(OptimalHuffmanTable(counts[t].dc), OptimalHuffmanTable(counts[t].ac));
  std::array<std::optional<TrellisQuantiser>, 3> quantisers;
  std::array<std::optional<Quantiser>, 3> rounding;
  for (int c = 0; c < dct.Components(); ++c) {
    quantisers[size_t(c)].emplace(steps[size_t(c)], lambda, TrellisQuantiser::Weighing::ByEnergy);
    rounding[size_t(c)].emplace(steps[size_t(c)]);
  }
  QuantiseAndCountInParts(
      dct, own, rounding, parts,
      [&](int c, int16_t* out, const int16_t* block) {
        quantisers[size_t(c)]->QuantiseRounded(block, bits[c == 0 ? 0 : 1], out);
      },
      counts, rowStep);
}

std::array<std::array<uint16_t, 64>, 3> AllSteps(const DctPicture& dct,
                                                 const jpeg_compress_struct& cinfo) {
  std::array<std::array<uint16_t, 64>, 3> steps{};
  for (int c = 0; c < dct.Components(); ++c) steps[size_t(c)] = StepsOf(cinfo, c);
  return steps;
}

void SetTable(JHUFF_TBL* table, const HuffmanTable& made) {
  std::memcpy(table->bits, made.bits.data(), sizeof table->bits);
  std::memcpy(table->huffval, made.values.data(), sizeof table->huffval);
  table->sent_table = FALSE;
}

// A step: the tables of the tuned encoding for each component of the DCT's picture, from a
// compressor set up and destroyed for them alone.
bool TablesStep(const DctPicture& dct, const TunedEncoding& tuned,
                std::array<std::array<uint16_t, 64>, 3>& steps, char* message) {
  EncodeState e;
  PrepareErrors(e);
  if (setjmp(e.err.jump)) {
    AbandonEncoding(e);
    std::strcpy(message, e.err.message);
    return false;
  }
  ConfigureEncoder(e, dct.width, dct.height, dct.Components(), 50, &tuned);
  for (int c = 0; c < dct.Components(); ++c) steps[size_t(c)] = StepsOf(e.cinfo, c);
  AbandonEncoding(e);
  return true;
}

// The bits a table codes the counted symbols in, magnitude bits included (a symbol's low four bits
// are its magnitude's length), and the bytes of its DHT segment.
int64_t CodedBits(const std::array<long, 257>& counts, const HuffmanTable& table) {
  std::array<int, 256> length{};
  size_t p = 0;
  for (int l = 1; l <= 16; ++l)
    for (int n = 0; n < table.bits[size_t(l)] && p < 256; ++n) length[table.values[p++]] = l;
  int64_t bits = 0;
  for (size_t s = 0; s < 256; ++s) bits += int64_t(counts[s]) * (length[s] + int(s & 15));
  return bits;
}
int TableBytes(const HuffmanTable& table) {
  int symbols = 0;
  for (int l = 1; l <= 16; ++l) symbols += table.bits[size_t(l)];
  return 1 + 16 + symbols;
}

}  // namespace

std::vector<uint8_t> EncodeJpegTuned(const DctPicture& dct, const TunedEncoding& tuned,
                                     const std::vector<JpegMarker>& markers, QuantisedBlocks* room,
                                     int parts) {
  if (dct.width <= 0 || dct.height <= 0) throw KvError("Cannot encode an empty picture");
  if (dct.fullChroma != tuned.fullChroma)
    throw KvError("JPEG encoding failed: the DCT was made for other chroma sampling");
  CheckMarkerSizes(markers);
  QuantisedBlocks ownRoom;
  OwnArrays own;
  try {
    MakeRows(dct, room ? *room : ownRoom, own);
  } catch (const std::bad_alloc&) {
    throw KvError("Not enough memory to encode the picture");
  }
  EncodeState e;
  char message[JMSG_LENGTH_MAX] = {0};
  jvirt_barray_ptr handles[3];
  if (!StartFromDct(e, dct, tuned, own, handles, message))
    throw KvError(std::string("JPEG encoding failed: ") + message);
  try {
    SymbolCounts counts[2];
    QuantiseAndCount(dct, e.cinfo, own, parts, counts);
    // Rounding gives the first tables; the trellis then chooses against their bit costs, and the
    // tables written are made again from what it chose.
    const float lambda = TrellisLambda(tuned.tableScale - tuned.tenths / 10.0);
    if (tuned.trellis && lambda > 0)
      TrellisAndCount(dct, AllSteps(dct, e.cinfo), own, lambda, parts, counts);
    for (int t = 0; t < TablePairs(dct); ++t) {
      SetTable(e.cinfo.dc_huff_tbl_ptrs[t], OptimalHuffmanTable(counts[t].dc));
      SetTable(e.cinfo.ac_huff_tbl_ptrs[t], OptimalHuffmanTable(counts[t].ac));
    }
  } catch (...) {
    AbandonEncoding(e);
    throw;
  }
  if (!WriteMarkersStep(e, markers, message) || !FinishEncoding(e, message))
    throw KvError(std::string("JPEG encoding failed: ") + message);
  return TakeBytes(e.out);
}

}  // namespace kv

namespace kv {

int64_t EstimateRoundedBytes(const DctPicture& dct, const TunedEncoding& tuned,
                             const std::vector<JpegMarker>& markers, QuantisedBlocks* room,
                             int parts) {
  if (dct.width <= 0 || dct.height <= 0) throw KvError("Cannot encode an empty picture");
  if (dct.fullChroma != tuned.fullChroma)
    throw KvError("JPEG encoding failed: the DCT was made for other chroma sampling");
  std::array<std::array<uint16_t, 64>, 3> steps{};
  char message[JMSG_LENGTH_MAX] = {0};
  if (!TablesStep(dct, tuned, steps, message))
    throw KvError(std::string("JPEG encoding failed: ") + message);
  QuantisedBlocks ownRoom;
  OwnArrays own;
  std::array<std::optional<Quantiser>, 3> rounding;
  try {
    MakeRows(dct, room ? *room : ownRoom, own);
    for (int c = 0; c < dct.Components(); ++c) rounding[size_t(c)].emplace(steps[size_t(c)]);
  } catch (const std::bad_alloc&) {
    throw KvError("Not enough memory to encode the picture");
  }
  SymbolCounts counts[2];
  // Every fourth row of units: the estimates guide a search whose trials measure the true sizes.
  // On the photographs they took it to the same entries as the whole picture's, with 4 % more
  // trials (every other row, as many trials) for a quarter of the work.
  const int rowStep = UnitsOf(dct).high >= 32 ? 4 : 1;
  QuantiseAndCountInParts(
      dct, own, rounding, parts,
      [&](int c, int16_t* out, const int16_t* block) { rounding[size_t(c)]->Quantise(block, out); },
      counts, rowStep);
  const float lambda = TrellisLambda(tuned.tableScale - tuned.tenths / 10.0);
  if (tuned.trellis && lambda > 0) TrellisAndCount(dct, steps, own, lambda, parts, counts, rowStep);
  // The headers: start and end of image, JFIF, the markers, two quantisation tables (one for
  // grey), the frame and the scan; then the tables and the coded bits, with a stuffed zero after
  // each 0xFF byte, which is about one byte in 256 of coded data.
  const int pairs = TablePairs(dct);
  int64_t bytes = 2 + 18 + 69 * pairs + 10 + 3 * dct.Components() + 8 + 2 * dct.Components() + 2;
  for (const JpegMarker& m : markers) bytes += 4 + int64_t(m.data.size());
  int64_t bits = 0;
  for (int t = 0; t < pairs; ++t) {
    const HuffmanTable dc = OptimalHuffmanTable(counts[t].dc),
                       ac = OptimalHuffmanTable(counts[t].ac);
    bits += CodedBits(counts[t].dc, dc) + CodedBits(counts[t].ac, ac);
    bytes += 4 + TableBytes(dc) + 4 + TableBytes(ac);
  }
  const int units = UnitsOf(dct).high, sampled = (units + rowStep - 1) / rowStep;
  const int64_t coded = (bits * units / sampled + 7) / 8;
  return bytes + coded + coded / 256;
}

}  // namespace kv
