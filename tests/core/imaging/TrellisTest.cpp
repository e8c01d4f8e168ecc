// SPDX-License-Identifier: GPL-3.0-or-later
// The trellis quantiser: never a costlier block than rounding, the least cost of every choice it
// may make, and files that decode to the levels it chose.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <random>

#include "../common/PhotoLike.h"
#include "imaging/JpegDct.h"
#include "imaging/Trellis.h"

namespace kv {
namespace {

// Steps as a mid quality's, finer at the low frequencies.
std::array<uint16_t, 64> Steps(int base) {
  std::array<uint16_t, 64> steps;
  for (int i = 0; i < 64; ++i) steps[size_t(i)] = uint16_t(base + (i / 8 + i % 8) * base / 3);
  return steps;
}

// Bit costs of tables made from the counts of the blocks given, rounded.
SymbolBits BitsOf(const std::vector<std::array<int16_t, 64>>& blocks, const Quantiser& q) {
  SymbolCounts counts;
  int lastDc = 0;
  for (const auto& b : blocks) {
    int16_t out[64];
    q.Quantise(b.data(), out);
    CountBlockSymbols(out, lastDc, counts);
  }
  return BitsOfTables(OptimalHuffmanTable(counts.dc), OptimalHuffmanTable(counts.ac));
}

// Blocks of a photo-like picture's luma DCT, and of noise (every coefficient of any size).
std::vector<std::array<int16_t, 64>> SomeBlocks() {
  std::vector<std::array<int16_t, 64>> blocks;
  const DctPicture dct = ForwardDct(test::PhotoLike(96, 64, 4), true);
  const DctComponent& y = dct.components[0];
  for (int by = 0; by < y.blocksHigh; ++by)
    for (int bx = 0; bx < y.blocksWide; ++bx) {
      std::array<int16_t, 64> b;
      std::copy_n(y.Block(by, bx), 64, b.begin());
      blocks.push_back(b);
    }
  std::mt19937 rng(7);
  for (int k = 0; k < 64; ++k) {
    std::array<int16_t, 64> b;
    const int spread = 40 << (k % 6);
    for (int16_t& v : b) v = int16_t(int(rng() % unsigned(2 * spread + 1)) - spread);
    blocks.push_back(b);
  }
  return blocks;
}

using Weighing = TrellisQuantiser::Weighing;
const char* NameOf(Weighing w) {
  return w == Weighing::Fixed ? "fixed" : "by energy";
}

TEST(Trellis, NeverCostsMoreThanRoundingAndKeepsToItsChoices) {
  const auto blocks = SomeBlocks();
  for (Weighing weighing : {Weighing::Fixed, Weighing::ByEnergy})
    for (int base : {2, 6, 16, 40})
      for (float lambda : {0.05f, 0.5f, 2.0f, 20.0f}) {
        SCOPED_TRACE("step " + std::to_string(base) + ", lambda " + std::to_string(lambda) + ", " +
                     NameOf(weighing));
        const Quantiser plain(Steps(base));
        const TrellisQuantiser trellis(Steps(base), lambda, weighing);
        const SymbolBits bits = BitsOf(blocks, plain);
        int changed = 0;
        for (size_t n = 0; n < blocks.size(); ++n) {
          int16_t rounded[64], chosen[64];
          plain.Quantise(blocks[n].data(), rounded);
          trellis.Quantise(blocks[n].data(), bits, chosen);
          const double roundedCost = trellis.Cost(blocks[n].data(), rounded, bits);
          EXPECT_LE(trellis.Cost(blocks[n].data(), chosen, bits), roundedCost * (1 + 1e-12))
              << "block " << n;
          EXPECT_EQ(chosen[0], rounded[0]) << "DC kept, block " << n;
          for (int i = 1; i < 64; ++i) {
            // The rounded level, one less in magnitude, or zero; never another sign.
            const int r = rounded[i], c = chosen[i];
            EXPECT_TRUE(c == r || c == 0 || (r > 0 && c == r - 1) || (r < 0 && c == r + 1))
                << "block " << n << " coefficient " << i << ": " << r << " became " << c;
            changed += c != r;
          }
        }
        if (lambda >= 0.5f) {
          EXPECT_GT(changed, 0) << "the rate counts";
        }
      }
}

// Every combination of the levels allowed, for blocks with few coefficients that do not round to
// zero: the trellis's choice costs no more than the best of them. The blocks are made so that runs
// of 16 zeros and more (ZRL symbols) and a last coefficient at position 63 (no end of block) come
// up.
TEST(Trellis, FindsTheLeastCostOfEveryChoice) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> coefficients;  // zigzag position, value (DCT units)
  };
  const Case cases[] = {
      {"one small", {{1, 70}}},
      {"a run past 16", {{1, 300}, {20, -90}, {40, 75}}},
      {"two runs past 16 and the last position", {{2, 500}, {36, 120}, {63, -140}}},
      {"dense start", {{1, 900}, {2, -400}, {3, 200}, {4, 90}, {5, -70}, {6, 65}}},
      {"last position alone", {{63, 70}}},
      {"spread", {{1, 130}, {9, 70}, {17, 68}, {33, -66}, {49, 300}, {62, 90}}},
  };
  const auto steps = Steps(8);
  const SymbolBits bits = BitsOf(SomeBlocks(), Quantiser(steps));
  for (const Case& c : cases)
    for (Weighing weighing : {Weighing::Fixed, Weighing::ByEnergy})
      for (float lambda : {0.1f, 1.0f, 4.0f}) {
        SCOPED_TRACE(std::string(c.name) + ", lambda " + std::to_string(lambda) + ", " +
                     NameOf(weighing));
        std::array<int16_t, 64> block{};
        block[0] = 400;
        for (auto [k, v] : c.coefficients) block[ZigzagOrder[k]] = int16_t(v);
        const TrellisQuantiser trellis(steps, lambda, weighing);
        int16_t rounded[64], chosen[64];
        Quantiser(steps).Quantise(block.data(), rounded);
        trellis.Quantise(block.data(), bits, chosen);
        std::vector<int> free;  // natural positions whose level may change
        for (int i = 1; i < 64; ++i)
          if (rounded[i] != 0) free.push_back(i);
        double least = 1e300;
        int combinations = 1;
        for (size_t f = 0; f < free.size(); ++f) combinations *= 3;
        for (int m = 0; m < combinations; ++m) {
          int16_t trial[64];
          std::copy_n(rounded, 64, trial);
          int code = m;
          for (int i : free) {
            const int choice = code % 3;  // rounded, one less in magnitude, zero
            code /= 3;
            if (choice == 1) trial[i] = int16_t(trial[i] > 0 ? trial[i] - 1 : trial[i] + 1);
            if (choice == 2) trial[i] = 0;
          }
          least = std::min(least, trellis.Cost(block.data(), trial, bits));
        }
        EXPECT_NEAR(trellis.Cost(block.data(), chosen, bits), least, 1e-9 * least);
      }
}

// Weighed by energy, a block's lambda is the flat one's for a block without detail, grows with the
// mean square of its AC coefficients and stops at the cap; the DC plays no part. Each block's
// levels are those of a fixed lambda equal to its own.
TEST(Trellis, WeighsEachBlockByItsDetail) {
  const auto steps = Steps(6);
  constexpr float flat = 0.05f;
  const TrellisQuantiser weighed(steps, flat, Weighing::ByEnergy);
  struct Case {
    const char* name;
    int16_t ac;  // every AC coefficient
    int16_t dc;
    double factor;
  };
  const double offset = EnergyOffset;
  const Case cases[] = {
      {"no detail", 0, 900, 1.0},
      {"a little", 30, 0, 1 + 900 / offset},
      {"the same with another DC", 30, -700, 1 + 900 / offset},
      {"half way to the cap", int16_t(std::lround(std::sqrt(0.15 * offset))), 0, 1.15},
      {"past the cap", 2000, 0, MostEnergyFactor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int16_t, 64> block;
    block.fill(c.ac);
    block[0] = c.dc;
    EXPECT_NEAR(weighed.LambdaFor(block.data()), flat * c.factor, 1e-3 * flat);
  }
  const auto blocks = SomeBlocks();
  const SymbolBits bits = BitsOf(blocks, Quantiser(steps));
  double least = 1e9, most = 0;
  for (size_t n = 0; n < blocks.size(); ++n) {
    const double lambda = weighed.LambdaFor(blocks[n].data());
    least = std::min(least, lambda);
    most = std::max(most, lambda);
    int16_t a[64], b[64];
    weighed.Quantise(blocks[n].data(), bits, a);
    TrellisQuantiser(steps, float(lambda)).Quantise(blocks[n].data(), bits, b);
    EXPECT_TRUE(std::equal(a, a + 64, b)) << "block " << n;
  }
  EXPECT_LT(least * 1.1, most) << "the blocks' lambdas differ";
}

// The point of the weighing: a small coefficient that a block of little detail keeps is dropped
// from a busy one, where the eye misses it; never the other way round. The two blocks have the
// same levels but for their size (the same runs and end of block), so that only lambda differs.
TEST(Trellis, KeepsSmallDetailInQuietBlocksRatherThanBusyOnes) {
  const auto steps = Steps(8);
  const SymbolBits bits = BitsOf(SomeBlocks(), Quantiser(steps));
  const TrellisQuantiser weighed(steps, 0.05f, Weighing::ByEnergy);
  const int n = ZigzagOrder[20];           // the small coefficient's place
  const int step8 = 8 * steps[size_t(n)];  // its step in DCT units
  int keptQuiet = 0, keptBusy = 0;
  for (int v = step8 / 2; v <= step8 * 5 / 4; ++v) {
    std::array<int16_t, 64> quiet{}, busy{};
    quiet[0] = busy[0] = 300;
    for (int e = 1; e <= 5; ++e) {
      const int m = ZigzagOrder[e];
      quiet[size_t(m)] = int16_t(8 * steps[size_t(m)]);  // exactly one step: kept as it is
      busy[size_t(m)] = 3000;
    }
    quiet[size_t(n)] = busy[size_t(n)] = int16_t(v);
    int16_t a[64], b[64];
    weighed.Quantise(quiet.data(), bits, a);
    weighed.Quantise(busy.data(), bits, b);
    SCOPED_TRACE(v);
    for (int e = 1; e <= 5; ++e) ASSERT_NE(a[ZigzagOrder[e]], 0);
    EXPECT_TRUE(a[n] != 0 || b[n] == 0) << "kept in the busy block alone";
    keptQuiet += a[n] != 0;
    keptBusy += b[n] != 0;
  }
  EXPECT_GT(weighed.LambdaFor(std::array<int16_t, 64>{0, 3000, 3000}.data()), 0.05 * 1.2);
  EXPECT_GT(keptQuiet, keptBusy);
  EXPECT_GT(keptBusy, 0);
}

struct ReadError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// The coefficients libjpeg reads from a file, component by component (natural order), and whether
// the frame is baseline sequential.
struct ReadBack {
  bool ok = false, baseline = false;
  int components = 0;
  std::vector<std::vector<int16_t>> blocks;
};

ReadBack ReadCoefficients(const std::vector<uint8_t>& file) {
  ReadBack r;
  jpeg_decompress_struct cinfo;
  ReadError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<ReadError*>(c->err)->jump, 1);
  };
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return ReadBack{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  jvirt_barray_ptr* arrays = jpeg_read_coefficients(&cinfo);
  r.components = cinfo.num_components;
  r.baseline = !cinfo.progressive_mode && !cinfo.arith_code;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    std::vector<int16_t> blocks;
    for (JDIMENSION y = 0; y < comp.height_in_blocks; ++y) {
      JBLOCKARRAY row = (*cinfo.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo),
                                                         arrays[c], y, 1, FALSE);
      for (JDIMENSION x = 0; x < comp.width_in_blocks; ++x)
        blocks.insert(blocks.end(), row[0][x], row[0][x] + 64);
    }
    r.blocks.push_back(std::move(blocks));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  r.ok = true;
  return r;
}

Bitmap Grey(const Bitmap& colour) {
  Bitmap grey(colour.Width(), colour.Height());
  for (int y = 0; y < colour.Height(); ++y) {
    const uint8_t* in = colour.Data() + size_t(y) * size_t(colour.BytesPerLine());
    uint8_t* out = grey.Data() + size_t(y) * size_t(grey.BytesPerLine());
    for (int x = 0; x < colour.Width() * 3; x += 3)
      out[x] = out[x + 1] = out[x + 2] = uint8_t((in[x] + 2 * in[x + 1] + in[x + 2]) / 4);
  }
  return grey;
}

TEST(Trellis, FilesDecodeToTheLevelsChosen) {
  const Bitmap colour = test::PhotoLike(203, 117, 9);
  const Bitmap grey = Grey(colour);
  struct Case {
    const char* name;
    DctPicture dct;
    TunedEncoding encoding;
  };
  Case cases[] = {
      {"4:2:0", ForwardDct(colour, false), {40, false, 3, QuantTables::Standard, true}},
      {"4:4:4", ForwardDct(colour, true), {20, true, 0, QuantTables::Standard, true}},
      {"perceptual tables",
       ForwardDct(colour, false),
       {60, false, 0, QuantTables::Perceptual, true}},
      {"grey", ForwardDctGrey(grey), {30, false, 0, QuantTables::Standard, true}},
      {"coarsest", ForwardDct(colour, false), {5000, false, 0, QuantTables::Standard, true}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuantisedBlocks chosen;
    const std::vector<uint8_t> file = EncodeJpegTuned(c.dct, c.encoding, {}, &chosen);
    TunedEncoding rounding = c.encoding;
    rounding.trellis = false;
    QuantisedBlocks rounded;
    const std::vector<uint8_t> plain = EncodeJpegTuned(c.dct, rounding, {}, &rounded);
    const ReadBack r = ReadCoefficients(file);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.baseline);
    ASSERT_EQ(r.components, c.dct.Components());
    for (int k = 0; k < r.components; ++k) {
      EXPECT_TRUE(r.blocks[size_t(k)] == chosen.components[size_t(k)]) << "component " << k;
      if (c.encoding.tableScale < 5000) {
        EXPECT_FALSE(chosen.components[size_t(k)] == rounded.components[size_t(k)])
            << "the trellis chose other levels, component " << k;
      }
    }
    EXPECT_LE(file.size(), plain.size()) << "fewer bits than rounding";
  }
}

// The quantising shared among threads gives the one thread's file to the byte, whatever the
// number of parts (more parts than rows of blocks too), with padded units at both edges.
TEST(Trellis, SharedAmongThreadsGivesTheSameFile) {
  const Bitmap colour = test::PhotoLike(203, 117, 9);
  struct Case {
    const char* name;
    DctPicture dct;
    TunedEncoding encoding;
  };
  Case cases[] = {
      {"4:2:0 trellis", ForwardDct(colour, false), {40, false, 3, QuantTables::Perceptual, true}},
      {"4:4:4 trellis", ForwardDct(colour, true), {20, true, 0, QuantTables::Standard, true}},
      {"grey trellis", ForwardDctGrey(Grey(colour)), {30, false, 0, QuantTables::Standard, true}},
      {"4:2:0 rounding", ForwardDct(colour, false), {40, false, 3, QuantTables::Standard, false}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> alone = EncodeJpegTuned(c.dct, c.encoding);
    for (int parts : {2, 3, 8, 200}) {
      QuantisedBlocks room;
      EXPECT_TRUE(EncodeJpegTuned(c.dct, c.encoding, {}, &room, parts) == alone)
          << parts << " parts";
    }
  }
}

// A grey picture's one-component file holds the luma of the three-component one, and less.
TEST(GreyFile, HoldsTheColourFilesLumaInOneComponent) {
  const Bitmap grey = Grey(test::PhotoLike(150, 98, 5));
  EXPECT_TRUE(IsGrey(grey));
  EXPECT_FALSE(IsGrey(test::PhotoLike(150, 98, 5)));
  const TunedEncoding e{30, false, 0};
  const std::vector<uint8_t> one = EncodeJpegTuned(ForwardDctGrey(grey), e);
  const std::vector<uint8_t> three = EncodeJpegTuned(ForwardDct(grey, false), e);
  const ReadBack a = ReadCoefficients(one), b = ReadCoefficients(three);
  ASSERT_TRUE(a.ok && b.ok);
  EXPECT_EQ(a.components, 1);
  EXPECT_EQ(b.components, 3);
  EXPECT_TRUE(a.blocks[0] == b.blocks[0]);
  EXPECT_LT(one.size(), three.size());
}

}  // namespace
}  // namespace kv
