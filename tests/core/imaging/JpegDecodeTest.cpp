// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "DamagedJpegs.h"
#include "TempFolder.h"
#include "imaging/JpegCodec.h"
#include "imaging/PictureFile.h"
#include "platform/Error.h"

namespace kv::test {
namespace {

JpegRecipe Photo(int w, int h) {
  JpegRecipe s;
  s.width = w;
  s.height = h;
  s.sample = PhotoLikeSample;
  return s;
}

// The loader must give exactly what libjpeg gives with its default settings, in blue-green-red.
void ExpectSameAsLibjpeg(const Bitmap& b, const Bytes& jpeg) {
  int w = 0, h = 0;
  const Bytes rgb = ReferenceRgb(jpeg, w, h);
  ASSERT_FALSE(rgb.empty());
  ASSERT_EQ(b.Width(), w);
  ASSERT_EQ(b.Height(), h);
  ASSERT_EQ(b.BytesPerPixel(), 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* ref = rgb.data() + (size_t(y) * w + x) * 3;
      ASSERT_EQ(Bgr(b, x, y), (std::array<uint8_t, 3>{ref[2], ref[1], ref[0]})) << x << "," << y;
    }
}

struct Coding {
  const char* name;
  int width, height;
  bool progressive, arithmetic, fullChroma;
  int restartRows;
};

void PrintTo(const Coding& c, std::ostream* os) {
  *os << c.name;
}

class JpegCodings : public TempFolder, public ::testing::WithParamInterface<Coding> {};

TEST_P(JpegCodings, DecodeExactlyAsLibjpegDefaults) {
  const Coding& c = GetParam();
  JpegRecipe recipe = Photo(c.width, c.height);
  recipe.progressive = c.progressive;
  recipe.arithmetic = c.arithmetic;
  recipe.fullChroma = c.fullChroma;
  recipe.restartRows = c.restartRows;
  const Bytes jpeg = MakeJpeg(recipe);
  ASSERT_FALSE(jpeg.empty());
  ExpectSameAsLibjpeg(LoadPicture(Write("p.jpg", jpeg)), jpeg);
  ExpectSameAsLibjpeg(DecodeJpeg(jpeg.data(), jpeg.size(), kMaxPicturePixels), jpeg);
}

INSTANTIATE_TEST_SUITE_P(All, JpegCodings,
                         ::testing::Values(Coding{"Baseline", 61, 37, false, false, false, 0},
                                           Coding{"OnePixel", 1, 1, false, false, false, 0},
                                           Coding{"FullChroma", 33, 20, false, false, true, 0},
                                           Coding{"Restarts", 50, 50, false, false, false, 1},
                                           Coding{"Progressive", 61, 37, true, false, false, 0},
                                           Coding{"Arithmetic", 61, 37, false, true, false, 0},
                                           Coding{"ProgressiveArithmetic", 45, 70, true, true,
                                                  false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempFolder, GreyJpegGivesEqualRedGreenBlue) {
  JpegRecipe recipe;
  recipe.width = 256;
  recipe.height = 3;
  recipe.kind = JpegKind::kGrey;
  recipe.quality = 100;
  recipe.sample = [](int x, int, uint8_t* g) { *g = uint8_t(x); };
  const Bytes jpeg = MakeJpeg(recipe);
  const Bitmap b = LoadPicture(Write("grey.jpg", jpeg));
  ExpectSameAsLibjpeg(b, jpeg);
  for (int x = 0; x < 256; ++x) {
    const auto p = Bgr(b, x, 1);
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_NEAR(p[0], x, 2);  // the grey ramp survives at quality 100
  }
}

// CMYK and YCCK: flat 16 x 16 patches of known ink, checked at their centres.
struct Ink {
  uint8_t c, m, y, k;
  std::array<uint8_t, 3> bgr;  // expected: red = (255 - C) * (255 - K) / 255 and so on
};
const Ink kInks[] = {
    {0, 0, 0, 0, {255, 255, 255}},   {255, 0, 0, 0, {255, 255, 0}},
    {0, 255, 255, 0, {0, 0, 255}},   {0, 0, 0, 255, {0, 0, 0}},
    {0, 0, 0, 128, {127, 127, 127}}, {100, 50, 0, 60, {195, 157, 119}},
    {0, 0, 255, 0, {0, 255, 255}},   {30, 200, 90, 10, {161, 53, 215}},
};

struct InkCase {
  const char* name;
  JpegKind kind;
  bool adobe;  // Adobe marks its files and stores 255 - ink
};

void PrintTo(const InkCase& c, std::ostream* os) {
  *os << c.name;
}

class InkJpegs : public TempFolder, public ::testing::WithParamInterface<InkCase> {};

TEST_P(InkJpegs, ConvertToRgb) {
  const InkCase& ic = GetParam();
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 32;
  recipe.kind = ic.kind;
  recipe.adobeMarker = ic.adobe;
  recipe.quality = 100;
  recipe.sample = [&](int x, int y, uint8_t* s) {
    const Ink& ink = kInks[(y / 16) * 4 + x / 16];
    const uint8_t v[4] = {ink.c, ink.m, ink.y, ink.k};
    for (int i = 0; i < 4; ++i) s[i] = ic.adobe ? uint8_t(255 - v[i]) : v[i];
  };
  const Bytes jpeg = MakeJpeg(recipe);
  ASSERT_FALSE(jpeg.empty());
  const Bitmap b = LoadPicture(Write("ink.jpg", jpeg));
  ASSERT_EQ(b.Width(), 64);
  ASSERT_EQ(b.Height(), 32);
  for (int i = 0; i < 8; ++i) {
    const auto got = Bgr(b, (i % 4) * 16 + 8, (i / 4) * 16 + 8);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(got[ch], kInks[i].bgr[ch], 3) << "ink " << i << " channel " << ch;
  }
  // The row reader converts the same way.
  JpegRowReader reader(Write("ink2.jpg", jpeg));
  std::vector<uint8_t> row(64 * 3);
  for (int y = 0; y < 32; ++y) {
    reader.ReadRow(row.data());
    ASSERT_EQ(0, std::memcmp(row.data(), b.Data() + size_t(y) * b.BytesPerLine(), row.size())) << y;
  }
}

INSTANTIATE_TEST_SUITE_P(All, InkJpegs,
                         ::testing::Values(InkCase{"CmykAdobe", JpegKind::kCmyk, true},
                                           InkCase{"CmykPlain", JpegKind::kCmyk, false},
                                           InkCase{"YcckAdobe", JpegKind::kYcck, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TempFolder, PaddingBeforeTheEndMarkerIsTolerated) {
  // Cameras fill files to a size with zeros or 0xFF; such padding holds no picture data.
  const Bytes clean = MakeJpeg(Photo(40, 24));
  for (const uint8_t value : {0x00, 0xFF})
    for (const size_t count : {1, 16, 600}) {
      const Bytes padded = WithBytesBefore(clean, 0xD9, count, value);
      ASSERT_EQ(padded.size(), clean.size() + count);
      const std::string path = Write("padded.jpg", padded);
      ExpectSameAsLibjpeg(LoadPicture(path), clean);
      ExpectSameAsLibjpeg(DecodeJpeg(padded.data(), padded.size(), kMaxPicturePixels), clean);
      JpegRowReader reader(path);
      reader.SkipRows(reader.Height());
      EXPECT_EQ(reader.NextRow(), reader.Height());
    }
}

// ---- Refused JPEG files ----

struct BadJpeg {
  const char* name;
  Bytes file;
  std::string reason;
};

Bytes Cut(Bytes b, size_t size) {
  b.resize(size);
  return b;
}

Bytes WithEnd(Bytes b) {
  b.push_back(0xFF);
  b.push_back(0xD9);
  return b;
}

Bytes WithSize(Bytes b, int w, int h) {
  const size_t at = SofSizeOffset(b);
  b[at] = uint8_t(h >> 8);
  b[at + 1] = uint8_t(h);
  b[at + 2] = uint8_t(w >> 8);
  b[at + 3] = uint8_t(w);
  return b;
}

Bytes WithoutFirstScan(const Bytes& b) {
  const ScanSpan scan = ScanSpans(b).front();
  Bytes out(b.begin(), b.begin() + long(scan.begin));
  out.insert(out.end(), b.begin() + long(scan.end), b.end());
  return out;
}

std::vector<BadJpeg> BadJpegs() {
  const Bytes base = MakeJpeg(Photo(64, 64));
  JpegRecipe ps = Photo(64, 64);
  ps.progressive = true;
  const Bytes progressive = MakeJpeg(ps);
  JpegRecipe as = Photo(64, 64);
  as.arithmetic = true;
  const Bytes arithmetic = MakeJpeg(as);
  JpegRecipe os = Photo(64, 64);
  os.optimizedHuffman = true;
  const Bytes optimized = MakeJpeg(os);
  Bytes precision = base;
  precision[SofSizeOffset(base) - 1] = 12;
  return {
      {"TruncatedBaseline", Cut(base, base.size() * 2 / 3), "Premature end of JPEG file"},
      {"TruncatedProgressive", Cut(progressive, progressive.size() * 2 / 3),
       "Premature end of JPEG file"},
      {"TruncatedArithmetic", Cut(arithmetic, arithmetic.size() * 2 / 3),
       "Premature end of JPEG file"},
      {"TruncatedInHeader", Cut(base, 100), "Premature end of JPEG file"},
      {"MissingEndMarker", Cut(base, base.size() - 2), "Premature end of JPEG file"},
      {"DataCutBeforeEndMarker", WithEnd(Cut(base, base.size() * 2 / 3)),
       "Corrupt JPEG data: premature end of data segment"},
      {"HugeClaimedSize", WithSize(base, 60000, 50000),
       "the picture claims 60000 x 50000 pixels, more than the 256-megapixel maximum"},
      {"TwelveBitPrecision", precision, "Unsupported JPEG data precision 12"},
      {"NotAJpeg", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'},
       "Not a JPEG file: starts with 0x68 0x65"},
      // Damaged files libjpeg only warns about, decoding stripes or noise.
      // The arithmetic decoder reads Huffman data as noise and stops early: the rest is left over.
      {"Sof0ChangedToSof9", WithMarkerChanged(base, 0xC0, 0xC9),
       "Corrupt JPEG data: 921 extraneous bytes before marker 0xd9"},
      // libjpeg falls back to the standard tables, which are not the ones this file was coded with.
      {"HuffmanTablesRemoved", WithoutSegments(optimized, 0xC4),
       "Corrupt JPEG data: bad Huffman code"},
      {"ScrambledScanData", WithScrambledScan(base, 64),
       "Corrupt JPEG data: premature end of data segment"},
      {"ZeroQuantisationStep", WithZeroQuantisationStep(base, 5),
       "Corrupt JPEG data: quantisation table 0 holds a step of 0"},
      {"StrayBytesBeforeAMarker", WithBytesBefore(base, 0xDB, 4),
       "Corrupt JPEG data: 4 extraneous bytes before marker 0xdb"},
      // Bytes other than padding that the decoder left before the end are picture data, however
      // few of them.
      {"SixteenStrayBytesBeforeTheEnd", WithBytesBefore(base, 0xD9, 16),
       "Corrupt JPEG data: 10 extraneous bytes before marker 0xd9"},  // 6 read ahead as data
      {"HalfTheDeclaredHeight", WithSize(base, 64, 32),
       "Corrupt JPEG data: 523 extraneous bytes before marker 0xd9"},
      // libjpeg decodes the AC scans onto a grey picture and only warns.
      {"ProgressiveWithoutItsDcScan", WithoutFirstScan(progressive),
       "Inconsistent progression sequence for component 0 coefficient 0"},
      {"ManyStrayBytesBeforeTheEnd", WithBytesBefore(base, 0xD9, 4000),
       "Corrupt JPEG data: 3994 extraneous bytes before marker 0xd9"},  // 6 read ahead as data
  };
}

void PrintTo(const BadJpeg& b, std::ostream* os) {
  *os << b.name;
}

class JpegRefused : public TempFolder, public ::testing::WithParamInterface<BadJpeg> {};

TEST_P(JpegRefused, WithLibjpegsReasonEverywhere) {
  const BadJpeg& bad = GetParam();
  const std::string path = Write("bad.jpg", bad.file);
  const std::string message = "Cannot read picture file \"" + path + "\": " + bad.reason;
  try {
    LoadPicture(path);
    FAIL() << "loaded";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
  try {
    DecodeJpeg(bad.file.data(), bad.file.size(), kMaxPicturePixels);
    FAIL() << "decoded from memory";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()), bad.reason);
  }
  // The row reader fails with the same message, at the latest on its last row.
  try {
    JpegRowReader reader(path);
    std::vector<uint8_t> row(size_t(reader.Width()) * 3);
    while (reader.NextRow() < reader.Height()) reader.ReadRow(row.data());
    FAIL() << "read every row";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()), message);
  }
  EXPECT_EQ(std::filesystem::file_size(path), bad.file.size());
}

INSTANTIATE_TEST_SUITE_P(All, JpegRefused, ::testing::ValuesIn(BadJpegs()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Row reader ----

class RowReaderKinds : public TempFolder, public ::testing::WithParamInterface<Coding> {};

TEST_P(RowReaderKinds, GivesTheRowsOfLoadPictureAndSkips) {
  const Coding& c = GetParam();
  JpegRecipe recipe = Photo(c.width, c.height);
  recipe.progressive = c.progressive;
  recipe.arithmetic = c.arithmetic;
  const std::string path = Write("r.jpg", MakeJpeg(recipe));
  const Bitmap whole = LoadPicture(path);
  std::vector<uint8_t> row(size_t(c.width) * 3);
  {
    JpegRowReader reader(path);
    ASSERT_EQ(reader.Width(), c.width);
    ASSERT_EQ(reader.Height(), c.height);
    for (int y = 0; y < c.height; ++y) {
      ASSERT_EQ(reader.NextRow(), y);
      reader.ReadRow(row.data());
      ASSERT_EQ(
          0, std::memcmp(row.data(), whole.Data() + size_t(y) * whole.BytesPerLine(), row.size()))
          << y;
    }
    EXPECT_THROW(reader.ReadRow(row.data()), KvError);  // no rows left
  }
  for (int skip : {1, 7, 16, 33}) {
    JpegRowReader reader(path);
    reader.SkipRows(skip);
    ASSERT_EQ(reader.NextRow(), skip);
    reader.ReadRow(row.data());
    EXPECT_EQ(
        0, std::memcmp(row.data(), whole.Data() + size_t(skip) * whole.BytesPerLine(), row.size()))
        << skip;
  }
}

INSTANTIATE_TEST_SUITE_P(All, RowReaderKinds,
                         ::testing::Values(Coding{"Baseline", 50, 70, false, false, false, 0},
                                           Coding{"Progressive", 50, 70, true, false, false, 0},
                                           Coding{"Arithmetic", 50, 70, false, true, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Sampling {
  const char* name;
  JpegKind kind;
  int lumaH, lumaV;  // 0: libjpeg's default (2x2 for colour)
  bool fullChroma = false;
};

void PrintTo(const Sampling& s, std::ostream* os) {
  *os << s.name;
}

class SkipSamplings : public TempFolder, public ::testing::WithParamInterface<Sampling> {};

JpegRecipe SampledPhoto(const Sampling& p, int width, int height) {
  JpegRecipe recipe = Photo(width, height);
  recipe.kind = p.kind;
  recipe.lumaH = p.lumaH;
  recipe.lumaV = p.lumaV;
  recipe.fullChroma = p.fullChroma;
  if (p.kind == JpegKind::kCmyk || p.kind == JpegKind::kYcck)
    recipe.sample = [](int x, int y, uint8_t* cmyk) {
      PhotoLikeSample(x, y, cmyk);
      cmyk[3] = uint8_t(x * 5 + y);
    };
  else if (p.kind == JpegKind::kGrey)
    recipe.sample = [](int x, int y, uint8_t* grey) {
      uint8_t rgb[3];
      PhotoLikeSample(x, y, rgb);
      grey[0] = rgb[1];
    };
  return recipe;
}

// A crop's top is skipped to, and then the rows a fit never reads: two skips in a row, the first
// ending anywhere within an iMCU row.
TEST_P(SkipSamplings, TwoSkipsInARowGiveTheRowsOfLoadPicture) {
  const JpegRecipe recipe = SampledPhoto(GetParam(), 37, 80);
  const Bytes jpeg = MakeJpeg(recipe);
  ASSERT_FALSE(jpeg.empty());
  const std::string path = Write("s.jpg", jpeg);
  const Bitmap whole = LoadPicture(path);
  std::vector<uint8_t> row(size_t(whole.Width()) * 3);
  for (int first = 1; first <= 16; ++first)
    for (int second : {1, 3, 8, 21}) {
      JpegRowReader reader(path);
      reader.SkipRows(first);
      reader.SkipRows(second);
      for (int y = first + second; y < first + second + 20; ++y) {
        ASSERT_EQ(reader.NextRow(), y);
        reader.ReadRow(row.data());
        ASSERT_EQ(
            0, std::memcmp(row.data(), whole.Data() + size_t(y) * whole.BytesPerLine(), row.size()))
            << "skips " << first << " and " << second << ", row " << y;
      }
    }
}

// The Pixels view decodes only the columns it shows, from any row on: each column asked for is
// the whole row's, at the picture's edges and in the middle of an iMCU, baseline or progressive.
TEST_P(SkipSamplings, CroppedColumnsAreTheColumnsOfLoadPicture) {
  for (bool progressive : {false, true}) {
    JpegRecipe recipe = SampledPhoto(GetParam(), 150, 40);
    recipe.progressive = progressive;
    const Bytes jpeg = MakeJpeg(recipe);
    ASSERT_FALSE(jpeg.empty());
    const std::string path = Write("c.jpg", jpeg);
    const Bitmap whole = LoadPicture(path);
    const struct {
      int first, end, top;
    } crops[] = {{0, 7, 0}, {1, 2, 5}, {37, 91, 9}, {64, 80, 16}, {71, 150, 3}, {149, 150, 33}};
    for (const auto& c : crops) {
      JpegRowReader reader(path);
      reader.CropColumns(c.first, c.end);
      EXPECT_LE(reader.FirstColumn(), c.first);
      EXPECT_GE(reader.FirstColumn() + reader.Width(), c.end);
      EXPECT_LT(reader.Width(), whole.Width()) << "not cropped";
      reader.SkipRows(c.top);
      std::vector<uint8_t> row(size_t(reader.Width()) * 3);
      const size_t from = size_t(c.first - reader.FirstColumn()) * 3;
      for (int y = c.top; y < whole.Height(); ++y) {
        reader.ReadRow(row.data());
        ASSERT_EQ(0, std::memcmp(row.data() + from,
                                 whole.Data() + size_t(y) * whole.BytesPerLine() + c.first * 3,
                                 size_t(c.end - c.first) * 3))
            << (progressive ? "progressive, " : "") << "columns " << c.first << " to " << c.end
            << ", row " << y;
      }
    }
    // Once rows are read the columns are settled: asking again is refused, in the file's words.
    JpegRowReader reader(path);
    std::vector<uint8_t> row(size_t(reader.Width()) * 3);
    reader.ReadRow(row.data());
    EXPECT_THROW(reader.CropColumns(0, 8), KvError);
  }
}

INSTANTIATE_TEST_SUITE_P(All, SkipSamplings,
                         ::testing::Values(Sampling{"H1V1", JpegKind::kColour, 0, 0, true},
                                           Sampling{"H2V1", JpegKind::kColour, 2, 1},
                                           Sampling{"H2V2", JpegKind::kColour, 0, 0},
                                           Sampling{"H1V2", JpegKind::kColour, 1, 2},
                                           Sampling{"H4V1", JpegKind::kColour, 4, 1},
                                           Sampling{"Grey", JpegKind::kGrey, 0, 0},
                                           Sampling{"Cmyk", JpegKind::kCmyk, 0, 0},
                                           Sampling{"Ycck", JpegKind::kYcck, 2, 2},
                                           Sampling{"Rgb", JpegKind::kRgb, 0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JpegEncode, RoundTripThroughTheDecoderStaysClose) {
  Bitmap b(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = b.Data() + size_t(y) * b.BytesPerLine() + 3 * x;
      p[0] = uint8_t(x * 6);
      p[1] = uint8_t(y * 8);
      p[2] = 200;
    }
  const std::vector<uint8_t> jpeg = EncodeJpeg(b, 95);
  const Bitmap back = DecodeJpeg(jpeg.data(), jpeg.size(), kMaxPicturePixels);
  ASSERT_EQ(back.Width(), 40);
  ASSERT_EQ(back.Height(), 30);
  for (int y = 2; y < 28; ++y)
    for (int x = 2; x < 38; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_NEAR(Bgr(back, x, y)[c], b.Data()[size_t(y) * b.BytesPerLine() + 3 * x + c], 12)
            << x << "," << y;
}

}  // namespace
}  // namespace kv::test
