// SPDX-License-Identifier: GPL-3.0-or-later
// The size search's encoder from our own DCT: the same file, byte for byte, as libjpeg's optimised
// encoding of the picture, whatever the size, chroma, tables or picture.
#include <gtest/gtest.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <random>

#include "PhotoLike.h"
#include "imaging/JpegDct.h"
#include "platform/Error.h"

// libjpeg's own table builder: part of its library since version 6, though not in its header.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL* htbl, long freq[]);

namespace kv {
namespace {

Bitmap Noise(int width, int height, int bytesPerPixel, unsigned seed) {
  Bitmap b(width, height, bytesPerPixel);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y)
    for (int i = 0; i < width * bytesPerPixel; ++i)
      b.Data()[size_t(y) * size_t(b.BytesPerLine()) + size_t(i)] = uint8_t(rng());
  return b;
}

// The picture with its green in red and blue too.
Bitmap Grey(Bitmap b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      uint8_t* p = b.Data() + size_t(y) * size_t(b.BytesPerLine()) + size_t(x) * 3;
      p[0] = p[2] = p[1];
    }
  return b;
}

Bitmap Flat(int width, int height, uint8_t value) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    std::fill_n(b.Data() + size_t(y) * size_t(b.BytesPerLine()), width * 3, value);
  return b;
}

TEST(JpegFromDct, SameFileAsTheOptimisedEncoderOfThePicture) {
  struct Picture {
    const char* name;
    Bitmap bitmap;
  };
  Picture pictures[] = {
      {"1x1", test::PhotoLike(1, 1, 1)},
      {"7x5", test::PhotoLike(7, 5, 2)},
      {"8x8", test::PhotoLike(8, 8, 3)},
      {"9x17", test::PhotoLike(9, 17, 4)},
      {"16x16", test::PhotoLike(16, 16, 5)},
      {"33x31 odd both ways", test::PhotoLike(33, 31, 6)},
      {"101x78", test::PhotoLike(101, 78, 7, 90)},
      {"640x427 photo-like", test::PhotoLike(640, 427, 8)},
      {"noise, full range", Noise(97, 61, 3, 9)},
      {"noise, four bytes a pixel", Noise(45, 29, 4, 10)},
      {"black", Flat(40, 24, 0)},
      {"white", Flat(24, 40, 255)},
  };
  const TunedEncoding encodings[] = {
      {5000, false, 0},  // quality 1: steps of 255
      {100, false, 0},   // quality 50
      {30, false, 5},    // quality 85.25
      {20, true, 0},     // quality 90, 4:4:4
      {25, true, 3},
      {0, false, 0},  // quality 100: steps of 1
      {0, true, 0},
      {40, false, 0, QuantTables::Perceptual},  // tables tuned for perceived quality
      {25, true, 3, QuantTables::Perceptual},
      {70, false, 0, QuantTables::Perceptual},
  };
  KeptThread helper;
  for (const Picture& p : pictures) {
    // One of the two made with a kept thread's help, as the size search makes it.
    const DctPicture reduced = ForwardDct(p.bitmap, false, &helper);
    const DctPicture full = ForwardDct(p.bitmap, true);
    for (const TunedEncoding& e : encodings) {
      SCOPED_TRACE(std::string(p.name) + ", scale " + std::to_string(e.tableScale) + " less " +
                   std::to_string(e.tenths) + " tenths" + (e.fullChroma ? ", 4:4:4" : ""));
      const std::vector<uint8_t> expected = EncodeJpegTuned(p.bitmap, e);
      const std::vector<uint8_t> made = EncodeJpegTuned(e.fullChroma ? full : reduced, e);
      EXPECT_EQ(made.size(), expected.size());
      EXPECT_TRUE(made == expected);
    }
  }
}

TEST(JpegFromDct, MarkersGoWhereTheOptimisedEncoderPutsThem) {
  const Bitmap picture = test::PhotoLike(120, 90, 11);
  const std::vector<JpegMarker> markers = {{JPEG_APP0 + 1, {'E', 'x', 'i', 'f', 0, 0, 1, 2}},
                                           {JPEG_COM, {'h', 'i'}}};
  const TunedEncoding e{40, false, 2};
  EXPECT_TRUE(EncodeJpegTuned(ForwardDct(picture, false), e, markers) ==
              EncodeJpegTuned(picture, e, markers));
}

TEST(JpegFromDct, RefusesAnEmptyPictureAndOtherChroma) {
  EXPECT_THROW(ForwardDct(Bitmap(), false), KvError);
  const DctPicture dct = ForwardDct(test::PhotoLike(16, 16, 12), false);
  EXPECT_THROW(EncodeJpegTuned(dct, TunedEncoding{50, true, 0}), KvError);
  const std::vector<JpegMarker> tooLong = {{JPEG_COM, std::vector<uint8_t>(70000, 'x')}};
  EXPECT_THROW(EncodeJpegTuned(dct, TunedEncoding{50, false, 0}, tooLong), KvError);
  // Only the DCT made once is quantised by the trellis.
  EXPECT_THROW(EncodeJpegTuned(test::PhotoLike(16, 16, 12),
                               TunedEncoding{50, false, 0, QuantTables::Standard, true}),
               KvError);
}

// The estimate that guides the best-quality search, against the file's true size, rounded or
// trellised: only the stuffed bytes are guessed in a small picture (all its rows counted), and in
// a larger one a quarter of the rows stand for the rest.
TEST(JpegFromDct, EstimateIsNearTheFilesSize) {
  struct Case {
    const char* name;
    Bitmap bitmap;
    bool grey;
    double share;  // how far off the estimate may be
  } cases[] = {
      {"1x1", test::PhotoLike(1, 1, 1), false, 0.01},
      {"101x78", test::PhotoLike(101, 78, 7, 90), false, 0.01},
      {"noise", Noise(97, 61, 3, 9), false, 0.01},
      {"640x600 photo-like, a quarter of the rows", test::PhotoLike(640, 600, 8), false, 0.03},
      {"grey 640x600, a quarter of the rows", Grey(test::PhotoLike(640, 600, 13)), true, 0.03},
  };
  const TunedEncoding encodings[] = {
      {100, false, 0},
      {20, true, 0},
      {25, true, 3, QuantTables::Perceptual},
      {4, false, 5},
      {30, false, 5, QuantTables::Perceptual, true},  // trellised, as best quality's trials
      {8, true, 0, QuantTables::Perceptual, true},
  };
  const std::vector<JpegMarker> markers = {{JPEG_APP0 + 1, std::vector<uint8_t>(300, 'x')}};
  for (const Case& c : cases)
    for (const TunedEncoding& e : encodings) {
      if (c.grey && e.fullChroma) continue;
      SCOPED_TRACE(std::string(c.name) + ", scale " + std::to_string(e.tableScale) +
                   (e.fullChroma ? ", 4:4:4" : ""));
      const DctPicture dct = c.grey ? ForwardDctGrey(c.bitmap) : ForwardDct(c.bitmap, e.fullChroma);
      const double made = double(EncodeJpegTuned(dct, e, markers).size());
      QuantisedBlocks room;
      const double estimate = double(EstimateRoundedBytes(dct, e, markers, &room, 3));
      EXPECT_NEAR(estimate, made, c.share * made + 2);
    }
  const DctPicture reduced = ForwardDct(test::PhotoLike(16, 16, 12), false);
  EXPECT_THROW(EstimateRoundedBytes(reduced, TunedEncoding{50, true, 0}), KvError);
}

// Counts no picture here produces: one symbol alone, and counts rising as Fibonacci's numbers do,
// whose pure Huffman codes run past 16 bits and must be shortened.
TEST(JpegFromDct, HuffmanTablesAsLibjpegBuildsThem) {
  std::vector<std::array<long, 257>> cases;
  std::array<long, 257> one{};
  one[0] = 500;
  cases.push_back(one);
  std::array<long, 257> fibonacci{};
  long a = 1, b = 1;
  for (int s = 0; s < 30; ++s) {
    fibonacci[size_t(s * 5)] = a;
    const long next = a + b;
    a = b;
    b = next;
  }
  cases.push_back(fibonacci);
  std::mt19937 rng(13);
  for (int k = 0; k < 20; ++k) {
    std::array<long, 257> random{};
    for (int s = 0; s < 256; ++s)
      if (rng() % 3 == 0) random[size_t(s)] = long(rng() % (k % 2 ? 20 : 200000));
    cases.push_back(random);
  }
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  for (size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(k);
    std::array<long, 257> freq = cases[k];
    JHUFF_TBL theirs{};
    jpeg_gen_optimal_table(&cinfo, &theirs, freq.data());
    const HuffmanTable ours = OptimalHuffmanTable(cases[k]);
    int symbols = 0;
    for (int len = 1; len <= 16; ++len) {
      EXPECT_EQ(ours.bits[size_t(len)], theirs.bits[len]) << "length " << len;
      symbols += theirs.bits[len];
    }
    for (int i = 0; i < symbols; ++i) EXPECT_EQ(ours.values[size_t(i)], theirs.huffval[i]) << i;
  }
  jpeg_destroy_compress(&cinfo);
}

}  // namespace
}  // namespace kv
