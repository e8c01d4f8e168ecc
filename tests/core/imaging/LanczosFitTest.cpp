// SPDX-License-Identifier: GPL-3.0-or-later
// The best-quality fit: normalised weights, flat pictures kept flat to the byte, the Lanczos3
// reduction in doubles to a level, little aliasing on a zone plate, no resampling within the
// limits, and the same bytes streamed as whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "Pictures.h"
#include "ZonePlate.h"
#include "imaging/LanczosColumns.h"
#include "imaging/LanczosFit.h"
#include "imaging/Orientation.h"
#include "imaging/Resample.h"
#include "platform/Error.h"

namespace kv {
namespace {

using namespace lanczos_detail;

bool SameBytes(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  int ab = 0, bb = 0;
  for (int y = 0; y < a.Height(); ++y) {
    const uint8_t* ra = RowAddress(a, y, ab);
    const uint8_t* rb = RowAddress(b, y, bb);
    for (int x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        if (ra[x * ab + c] != rb[x * bb + c]) return false;
  }
  return true;
}

TEST(LanczosFit, KernelIsOneAtZeroAndZeroAtOtherWholeNumbersAndBeyondThree) {
  EXPECT_EQ(Lanczos3(0), 1);
  for (double x : {1.0, 2.0, -1.0, -2.0}) EXPECT_NEAR(Lanczos3(x), 0, 1e-15) << x;
  for (double x : {3.0, 3.5, -4.0, 100.0}) EXPECT_EQ(Lanczos3(x), 0) << x;
  EXPECT_LT(Lanczos3(1.5), 0) << "the negative lobe";
}

TEST(LanczosFit, WeightsOfEveryOutputPixelSumToOneAndCoverItsFootprint) {
  struct Case {
    int source, length;
  } cases[] = {{6000, 1400}, {4500, 1050}, {1401, 1400}, {1051, 1050}, {7, 1},
               {100, 33},    {10, 10},     {3, 2},       {1000, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.length));
    const Taps taps = PlanAxis(c.source, c.length);
    const double factor = std::max(1.0, double(c.source) / c.length);
    for (int i = 0; i < c.length; ++i) {
      const int32_t* w = taps.WeightsOf(i);
      int64_t sum = 0;
      for (int k = 0; k < taps.count[size_t(i)]; ++k) sum += w[k];
      ASSERT_EQ(sum, 1 << WeightBits) << "output " << i;
      ASSERT_GE(taps.start[size_t(i)], 0);
      ASSERT_LE(taps.start[size_t(i)] + taps.count[size_t(i)], c.source);
      // Away from the edges the footprint is the whole support: 3 x the factor on each side.
      const double centre = (i + 0.5) * c.source / c.length;
      if (centre > 3 * factor + 1 && centre < c.source - 3 * factor - 1) {
        ASSERT_GE(taps.count[size_t(i)], int(2 * 3 * factor) - 1) << "output " << i;
      }
    }
  }
  // The same size is a copy: one weight of one per pixel that counts.
  const Taps same = PlanAxis(9, 9);
  for (int i = 0; i < 9; ++i)
    for (int k = 0; k < same.count[size_t(i)]; ++k)
      EXPECT_EQ(same.WeightsOf(i)[k], same.start[size_t(i)] + k == i ? 1 << WeightBits : 0);
}

TEST(LanczosFit, FlatPicturesStayFlatToTheByte) {
  struct Case {
    int width, height, widthLimit, heightLimit, bpp;
  } cases[] = {{640, 480, 140, 105, 3},
               {333, 251, 120, 90, 4},
               {50, 700, 30, 30, 3},
               {1401, 1050, 1400, 1050, 3}};
  for (const Case& c : cases)
    for (int value : {0, 1, 127, 254, 255}) {
      Bitmap flat(c.width, c.height, c.bpp);
      std::fill(flat.Data(), flat.Data() + size_t(flat.BytesPerLine()) * size_t(c.height),
                uint8_t(value));
      const Bitmap fitted = LanczosFitToLimits(flat, c.widthLimit, c.heightLimit);
      ASSERT_LE(fitted.Width(), c.widthLimit);
      int bpp = 0;
      for (int y = 0; y < fitted.Height(); ++y) {
        const uint8_t* row = RowAddress(fitted, y, bpp);
        for (int x = 0; x < fitted.Width() * 3; ++x)
          ASSERT_EQ(row[x], value) << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
}

TEST(LanczosFit, ZonePlateAliasesLittleWhereTheBilinearFitAliasesMuch) {
  const int w = 1800, h = 1350;
  const Bitmap plate = test::ZonePlate(w, h);
  const double lanczos = test::AliasingFigure(LanczosFitToLimits(plate, 420, 315), w, h);
  const double bilinear = test::AliasingFigure(FitToLimits(plate, 420, 315), w, h);
  // On a 6000 x 4500 plate fitted to 1400 x 1050 this figure is 4.8 for libvips' reduce (Lanczos3),
  // 5.0 for its thumbnail and 4.55 for ImageMagick's -resize; twice libvips' is the most allowed.
  EXPECT_LT(lanczos, 6.0);
  EXPECT_GT(bilinear, 30) << "the figure does see aliasing";
}

// The reduction of one axis in double precision, from the definition: output pixel i centred on
// source position (i + 0.5) x length / outLength, every source pixel within three filter widths
// weighted by the kernel, and the weights of the pixels inside the picture normalised.
std::vector<double> ReduceInDoubles(const std::vector<double>& in, size_t first, size_t step,
                                    int length, int outLength) {
  const double scale = double(length) / outLength, width = std::max(scale, 1.0);
  auto kernel = [](double x) {
    const double px = std::numbers::pi * x;
    return x == 0 ? 1.0 : std::abs(x) >= 3 ? 0.0 : 3 * std::sin(px) * std::sin(px / 3) / (px * px);
  };
  std::vector<double> out(static_cast<size_t>(outLength));
  for (int i = 0; i < outLength; ++i) {
    const double centre = (i + 0.5) * scale;
    double sum = 0, weights = 0;
    for (int k = 0; k < length; ++k) {
      const double w = kernel((k + 0.5 - centre) / width);
      sum += w * in[first + size_t(k) * step];
      weights += w;
    }
    out[size_t(i)] = sum / weights;
  }
  return out;
}

// Where the common Lanczos3 reduction and the fit part: each side is reduced to the fitted size by
// its own factor (one factor for both would stretch the short side by a fraction of a pixel at its
// far edge), pixel centres sit half a pixel in, and the value is rounded once, to nearest (the
// fixed point between the passes keeps fractions of a level). Sharp-edged squares of full contrast
// show a shift of a tenth of a source pixel as several levels.
TEST(LanczosFit, MatchesTheLanczos3ReductionInDoublesToOneLevel) {
  struct Case {
    int width, height, widthLimit, heightLimit;
  } cases[] = {{97, 61, 40, 40},     {61, 97, 40, 40}, {300, 200, 140, 105},
               {160, 121, 140, 105}, {90, 90, 37, 37}, {150, 100, 149, 99}};
  for (const Case& c : cases) {
    Bitmap picture(c.width, c.height);
    std::vector<double> planes[3];
    int bpp = 0;
    for (int y = 0; y < c.height; ++y) {
      uint8_t* row = RowAddress(picture, y, bpp);
      for (int x = 0; x < c.width; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const uint8_t v = (x / (5 + ch) + y / 4) % 2 ? 250 : 5;
          row[x * bpp + ch] = v;
          planes[ch].push_back(v);
        }
    }
    const Bitmap fitted = LanczosFitToLimits(picture, c.widthLimit, c.heightLimit);
    const PictureSize size = FittedSize(c.width, c.height, c.widthLimit, c.heightLimit);
    ASSERT_EQ(fitted.Width(), size.width);
    ASSERT_EQ(fitted.Height(), size.height);
    int worst = 0;
    double total = 0;
    for (int ch = 0; ch < 3; ++ch) {
      std::vector<double> across;  // rows reduced, size.width values each
      for (int y = 0; y < c.height; ++y) {
        const std::vector<double> r =
            ReduceInDoubles(planes[ch], size_t(y) * size_t(c.width), 1, c.width, size.width);
        across.insert(across.end(), r.begin(), r.end());
      }
      for (int x = 0; x < size.width; ++x) {
        const std::vector<double> column =
            ReduceInDoubles(across, size_t(x), size_t(size.width), c.height, size.height);
        for (int y = 0; y < size.height; ++y) {
          const int expected = int(std::lround(std::clamp(column[size_t(y)], 0.0, 255.0)));
          const int got = RowAddress(fitted, y, bpp)[x * bpp + ch];
          worst = std::max(worst, std::abs(got - expected));
          total += std::abs(got - expected);
        }
      }
    }
    const double mean = total / (3.0 * size.width * size.height);
    EXPECT_LE(worst, 1) << c.width << "x" << c.height;
    EXPECT_LT(mean, 0.05) << c.width << "x" << c.height;
  }
}

TEST(LanczosFit, PicturesWithinTheLimitsAreNotResampled) {
  std::mt19937 rng(5);
  for (int bpp : {3, 4}) {
    const Bitmap picture = test::RandomPicture(rng, 120, 90, bpp);
    for (auto [wl, hl] : {std::pair{120, 90}, {200, 90}, {120, 400}}) {
      const Bitmap fitted = LanczosFitToLimits(picture, wl, hl);
      EXPECT_EQ(fitted.BytesPerPixel(), 3);
      EXPECT_TRUE(SameBytes(fitted, picture)) << bpp << " " << wl << "x" << hl;
    }
  }
}

TEST(LanczosFit, StreamedRowsGiveTheSameBytesAsTheWholePicture) {
  std::mt19937 rng(11);
  struct Case {
    int width, height, widthLimit, heightLimit, bpp;
  } cases[] = {{900, 700, 200, 150, 3},  {700, 900, 200, 150, 4}, {1201, 801, 1200, 800, 3},
               {64, 2000, 40, 100, 3},   {2000, 20, 99, 7, 3},    {1003, 757, 100, 75, 4},
               {2503, 1999, 400, 300, 3}};
  for (const Case& c : cases) {
    const Bitmap picture = test::RandomPicture(rng, c.width, c.height, c.bpp);
    const Bitmap whole = LanczosFitToLimits(picture, c.widthLimit, c.heightLimit);
    const PictureSize size = FittedSize(c.width, c.height, c.widthLimit, c.heightLimit);
    Bitmap streamed(size.width, size.height);
    int bpp = 0, sb = 0, lastRow = -1;
    LanczosRowStream stream(
        c.width, c.height, size.width, size.height, [&](int i, const uint8_t* pixels) {
          EXPECT_EQ(i, lastRow + 1);
          lastRow = i;
          std::copy(pixels, pixels + size.width * 3, RowAddress(streamed, i, bpp));
        });
    for (int y = 0; y < c.height; ++y) stream.PushRow(RowAddress(picture, y, sb), c.bpp);
    EXPECT_TRUE(stream.Finished());
    EXPECT_TRUE(SameBytes(whole, streamed)) << c.width << "x" << c.height;
  }
}

// Columns pushed one at a time, from the left or from the right, as a turned JPEG's rows give
// them: the bytes of the row stream, with blocks averaged first or placed on the source as given.
TEST(LanczosFit, StreamedColumnsGiveTheSameBytesAsTheRows) {
  std::mt19937 rng(23);
  struct Case {
    int width, height, outWidth, outHeight;
    bool placed;  // placed with an offset, never averaged in blocks
  } cases[] = {{900, 700, 200, 156, false},  {1003, 757, 99, 75, false}, {403, 301, 104, 78, false},
               {64, 2000, 4, 125, false},    {2000, 37, 99, 2, false},   {901, 611, 300, 203, true},
               {1203, 2405, 140, 280, true}, {45, 33, 20, 15, true}};
  for (const Case& c : cases)
    for (bool fromRight : {false, true}) {
      SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                   (fromRight ? " from the right" : " from the left"));
      const Bitmap picture = test::RandomPicture(rng, c.width, c.height, 3);
      const AxisPlacement across{double(c.width - 1) / c.outWidth, 0.375},
          down{double(c.height - 1) / c.outHeight, 0.625};
      const Bitmap rows = c.placed ? LanczosReduce(picture, c.outWidth, c.outHeight, across, down)
                                   : LanczosFitToLimits(picture, c.outWidth, c.outHeight);
      ASSERT_EQ(rows.Width(), c.outWidth);
      ASSERT_EQ(rows.Height(), c.outHeight);
      std::optional<LanczosColumnStream> columns;
      if (c.placed)
        columns.emplace(c.width, c.height, c.outWidth, c.outHeight, across, down);
      else
        columns.emplace(c.width, c.height, c.outWidth, c.outHeight);
      // A column read from a picture stored upside down, backwards, as an anticlockwise turn
      // reads it.
      const Bitmap flipped = MirrorBitmap(picture, false, true);
      int bpp = 0;
      for (int i = 0; i < c.width; ++i) {
        const int x = fromRight ? c.width - 1 - i : i;
        if (fromRight)
          columns->PushColumn(x, RowAddress(picture, 0, bpp) + size_t(x) * 3,
                              picture.BytesPerLine());
        else
          columns->PushColumn(x, RowAddress(flipped, c.height - 1, bpp) + size_t(x) * 3,
                              -flipped.BytesPerLine());
      }
      EXPECT_TRUE(SameBytes(rows, columns->TakeResult()));
    }
}

// The fit by its definition, one multiply at a time: blocks averaged with rounding, then each pass
// in the fixed point the header gives.
Bitmap ReferenceFit(const Bitmap& source, int width, int height) {
  const int box = BoxFactor(source.Width(), source.Height(), width, height);
  const int bw = (source.Width() + box - 1) / box, bh = (source.Height() + box - 1) / box;
  std::vector<int> blocks(size_t(bw) * size_t(bh) * 3);
  int sb = 0;
  for (int by = 0; by < bh; ++by)
    for (int bx = 0; bx < bw; ++bx)
      for (int c = 0; c < 3; ++c) {
        int total = 0, count = 0;
        for (int y = by * box; y < std::min((by + 1) * box, source.Height()); ++y)
          for (int x = bx * box; x < std::min((bx + 1) * box, source.Width()); ++x, ++count)
            total += RowAddress(source, y, sb)[x * sb + c];
        blocks[(size_t(by) * size_t(bw) + size_t(bx)) * 3 + size_t(c)] =
            (total + count / 2) / count;
      }
  const Taps columns = PlanAxis(bw, width, double(source.Width()) / box / width);
  const Taps rows = PlanAxis(bh, height, double(source.Height()) / box / height);
  std::vector<int> across(size_t(bh) * size_t(width) * 3);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int k = 0; k < columns.count[size_t(x)]; ++k)
          sum += columns.WeightsOf(x)[k] *
                 blocks[(size_t(y) * size_t(bw) + size_t(columns.start[size_t(x)] + k)) * 3 +
                        size_t(c)];
        const int shift = WeightBits - IntermediateBits;
        across[(size_t(y) * size_t(width) + size_t(x)) * 3 + size_t(c)] =
            std::clamp((sum + (1 << (shift - 1))) >> shift, -32768, 32767);
      }
  Bitmap result(width, height, 3);
  int rb = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) {
      int sum = 1 << (WeightBits + IntermediateBits - 1);
      for (int k = 0; k < rows.count[size_t(y)]; ++k)
        sum += rows.WeightsOf(y)[k] *
               across[size_t(rows.start[size_t(y)] + k) * size_t(width) * 3 + size_t(x)];
      RowAddress(result, y, rb)[x] =
          uint8_t(std::clamp(sum >> (WeightBits + IntermediateBits), 0, 255));
    }
  return result;
}

TEST(LanczosFit, VectorPassesGiveExactlyTheFixedPointArithmetic) {
  std::mt19937 rng(23);
  struct Case {
    int width, height, widthLimit, heightLimit, bpp;
    int greyEvery = 0;  // rows y with y % greyEvery == 0 made grey (reduced as one plane)
  } cases[] = {{547, 365, 140, 105, 3},  // a photograph's shape, reduced 3.9 times
               {600, 400, 140, 105, 4},  // a block average first, from four pixels
               {601, 403, 140, 105, 3},  // the last blocks of each row and column cut short
               {997, 661, 140, 105, 4},  // blocks of nine
               {1401, 30, 1400, 29, 3},  // hardly reduced: three taps
               {97, 61, 13, 9, 3},       // footprints cut by both edges
               {35, 800, 20, 200, 4},      {547, 365, 140, 105, 3, 1},  // a grey picture
               {601, 403, 140, 105, 4, 1},                              // grey, in blocks cut short
               {1401, 30, 1400, 29, 3, 2},  // grey rows between colour ones
               {97, 61, 13, 9, 3, 3}};
  for (const Case& c : cases) {
    // Noise, and hard black and white edges whose negative lobes reach past the byte range.
    Bitmap picture = test::RandomPicture(rng, c.width, c.height, c.bpp);
    int pb = 0;
    for (int y = 0; y < c.height; y += 3)
      for (int x = 0; x < c.width; ++x)
        if ((x / 2 + y) % 5 < 2)
          std::fill_n(RowAddress(picture, y, pb) + x * pb, 3, uint8_t(x % 4 < 2 ? 0 : 255));
    for (int y = 0; c.greyEvery && y < c.height; y += c.greyEvery)
      for (int x = 0; x < c.width; ++x) {
        uint8_t* p = RowAddress(picture, y, pb) + x * pb;
        p[0] = p[2] = p[1];
      }
    const PictureSize size = FittedSize(c.width, c.height, c.widthLimit, c.heightLimit);
    EXPECT_TRUE(SameBytes(LanczosFitToLimits(picture, c.widthLimit, c.heightLimit),
                          ReferenceFit(picture, size.width, size.height)))
        << c.width << "x" << c.height << " to " << size.width << "x" << size.height;
  }
}

TEST(LanczosFit, RefusesToEnlargeOrTakeTooManyRows) {
  EXPECT_THROW(LanczosRowStream(10, 10, 11, 10, [](int, const uint8_t*) {}), KvError);
  EXPECT_THROW(LanczosRowStream(0, 10, 1, 1, [](int, const uint8_t*) {}), KvError);
  LanczosRowStream stream(2, 1, 1, 1, [](int, const uint8_t*) {});
  const uint8_t row[6] = {};
  stream.PushRow(row, 3);
  EXPECT_THROW(stream.PushRow(row, 3), KvError);
}

}  // namespace
}  // namespace kv
