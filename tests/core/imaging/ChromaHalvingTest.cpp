// SPDX-License-Identifier: GPL-3.0-or-later
// Best mode's 4:2:0 chroma: halved so that a decoder's doubling brings the colour edges back,
// the average kept wherever its doubling is already close.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "PhotoLike.h"
#include "imaging/ChromaHalving.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegDct.h"

namespace kv {
namespace {

struct Plane {
  const char* name;
  int width, height;
  std::function<int(int x, int y)> sample;
  std::vector<uint8_t> Samples() const {
    std::vector<uint8_t> s(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        s[size_t(y) * size_t(width) + size_t(x)] = uint8_t(sample(x, y));
    return s;
  }
};

long SquaredError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  long sum = 0;
  for (size_t i = 0; i < a.size(); ++i)
    sum += long(int(a[i]) - int(b[i])) * (int(a[i]) - int(b[i]));
  return sum;
}

// Colour edges that a 2 x 2 average blurs, at odd offsets and sizes (the last row and column of
// an odd plane stand alone).
const Plane edges[] = {
    {"vertical edge at an odd column", 24, 16, [](int x, int) { return x < 11 ? 40 : 210; }},
    {"horizontal edge, odd size", 17, 23, [](int, int y) { return y < 9 ? 230 : 20; }},
    {"diagonal edge", 31, 19, [](int x, int y) { return x + y < 25 ? 60 : 190; }},
    {"one-sample line", 20, 20, [](int x, int) { return x == 7 ? 255 : 128; }},
    {"checks of three", 27, 27, [](int x, int y) { return (x / 3 + y / 3) % 2 ? 200 : 70; }},
};

TEST(ChromaHalving, FittedSamplesComeBackCloserThanTheAverage) {
  for (const Plane& p : edges) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t> full = p.Samples();
    std::vector<uint8_t> fitted = HalveForTriangleUpsampling(full.data(), p.width, p.height);
    const std::vector<uint8_t> average = HalveByAverage(full.data(), p.width, p.height);
    ASSERT_EQ(fitted.size(), size_t((p.width + 1) / 2) * size_t((p.height + 1) / 2));
    auto error = [&](const std::vector<uint8_t>& halved) {
      return SquaredError(full, DoubleByTriangle(halved.data(), p.width, p.height));
    };
    const long fittedError = error(fitted), averageError = error(average);
    EXPECT_LT(fittedError, averageError * 19 / 20) << fittedError << " against " << averageError;
    // A least-squares solution: no one sample moved by a level does markedly better (a little
    // better can be the rounding).
    long best = fittedError;
    for (size_t i = 0; i < fitted.size(); ++i)
      for (int step : {-1, 1}) {
        const uint8_t kept = fitted[i];
        if ((step < 0 && kept == 0) || (step > 0 && kept == 255)) continue;
        fitted[i] = uint8_t(kept + step);
        best = std::min(best, error(fitted));
        fitted[i] = kept;
      }
    EXPECT_GT(best, fittedError * 99 / 100);
    // Blended, the edge samples are the fitted ones, or between.
    const std::vector<uint8_t> chosen = HalveChroma(full.data(), p.width, p.height, 3);
    EXPECT_LT(error(chosen), averageError * 19 / 20);
  }
}

// libjpeg-turbo's averages, worked by hand: the rounding bias alternates 1, 2 along the row, and
// the last column and row of an odd size are averaged with themselves.
TEST(ChromaHalving, AverageOfEachSquareAsLibjpegRoundsIt) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> plane, halved;
  };
  const Case cases[] = {
      {"odd both ways", 3, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {30, 45, 75, 90}},
      {"bias alternating, one row", 4, 1, {1, 0, 1, 0}, {0, 1}},
      {"bias of the last odd column",
       7,
       2,
       {1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 0},
       {0, 1, 0, 1}},
      {"one sample", 1, 1, {17}, {17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HalveByAverage(c.plane.data(), c.width, c.height), c.halved);
  }
}

// libjpeg-turbo's fancy doubling, worked by hand: three quarters of the nearest stored sample and
// a quarter of the next (an edge its own neighbour), across and then down, biases 8 and 7.
TEST(ChromaHalving, DoublingAsLibjpegDecodesIt) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> halved, doubled;
  };
  const Case cases[] = {
      {"even row", 4, 1, {0, 160}, {0, 40, 120, 160}},
      {"odd row, its last sample between two", 3, 1, {0, 160}, {0, 40, 120}},
      {"odd row of three stored", 5, 1, {0, 160, 80}, {0, 40, 120, 140, 100}},
      {"one column", 1, 4, {0, 160}, {0, 40, 120, 160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DoubleByTriangle(c.halved.data(), c.width, c.height), c.doubled);
  }
}

TEST(ChromaHalving, SmoothChromaKeepsTheAverage) {
  const Plane smooth[] = {
      {"flat", 9, 7, [](int, int) { return 93; }},
      {"gentle ramp", 40, 33, [](int x, int y) { return 60 + x + y / 2; }},
      {"one sample", 1, 1, [](int, int) { return 17; }},
  };
  for (const Plane& p : smooth) {
    SCOPED_TRACE(p.name);
    const std::vector<uint8_t> full = p.Samples();
    EXPECT_EQ(HalveChroma(full.data(), p.width, p.height, 2),
              HalveByAverage(full.data(), p.width, p.height));
  }
  const std::vector<uint8_t> flat = smooth[0].Samples();
  EXPECT_EQ(DoubleByTriangle(HalveForTriangleUpsampling(flat.data(), 9, 7).data(), 9, 7), flat);
}

TEST(ChromaHalving, SameSamplesForAnyNumberOfThreads) {
  const Plane& p = edges[2];
  const std::vector<uint8_t> full = p.Samples();
  const std::vector<uint8_t> one = HalveChroma(full.data(), p.width, p.height, 1);
  for (int parts : {2, 5, 8}) EXPECT_EQ(HalveChroma(full.data(), p.width, p.height, parts), one);
}

// A picture of saturated colours meeting at edges, luma nearly level, so that the chroma's loss
// shows.
Bitmap ColourEdges(int width, int height) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Data() + size_t(y) * size_t(b.BytesPerLine()) + size_t(x) * 3;
      const bool red = (x + 2 * y) % 19 < 9, line = x % 13 == 5;
      p[0] = line ? 30 : red ? 40 : 200;  // blue
      p[1] = line ? 200 : red ? 60 : 90;  // green
      p[2] = line ? 40 : red ? 220 : 50;  // red
    }
  return b;
}

long PictureError(const Bitmap& a, const Bitmap& b) {
  long sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int i = 0; i < a.Width() * 3; ++i) {
      const int d = int(a.Data()[size_t(y) * size_t(a.BytesPerLine()) + size_t(i)]) -
                    int(b.Data()[size_t(y) * size_t(b.BytesPerLine()) + size_t(i)]);
      sum += long(d) * d;
    }
  return sum;
}

// The whole way: the file libjpeg decodes (its fancy upsampling) is closer to the picture with
// fitted chroma than with libjpeg's own average, at the finest and a middling quantisation, and
// the luma is left as it was.
TEST(ChromaHalving, DecodedFileIsCloserWithFittedChroma) {
  const Bitmap picture = ColourEdges(61, 45);
  const DctPicture average = ForwardDct(picture, false);
  const DctPicture fitted = ForwardDct(picture, false, nullptr, ChromaHalving::Fitted);
  const DctComponent& y0 = average.components[0];
  EXPECT_TRUE(std::equal(y0.coefficients.get(),
                         y0.coefficients.get() + size_t(y0.blocksWide) * y0.blocksHigh * 64,
                         fitted.components[0].coefficients.get()));
  for (const TunedEncoding& e : {TunedEncoding{1, false, 0}, TunedEncoding{50, false, 0}}) {
    SCOPED_TRACE(e.tableScale);
    const std::vector<uint8_t> a = EncodeJpegTuned(average, e), f = EncodeJpegTuned(fitted, e);
    const long averageError = PictureError(picture, DecodeJpeg(a.data(), a.size(), 1 << 20));
    const long fittedError = PictureError(picture, DecodeJpeg(f.data(), f.size(), 1 << 20));
    EXPECT_LT(fittedError, averageError * 9 / 10) << fittedError << " against " << averageError;
  }
}

// Where the chroma is smooth, the fitted DCT is libjpeg's own, padding and all.
TEST(ChromaHalving, SmoothPictureGivesLibjpegsCoefficients) {
  for (auto [w, h] : {std::pair{33, 31}, std::pair{16, 16}, std::pair{7, 5}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    Bitmap smooth(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x)
        smooth.Data()[size_t(y) * size_t(smooth.BytesPerLine()) + size_t(x)] =
            uint8_t(90 + x / 3 + y + 7 * (x % 3));
    const DctPicture average = ForwardDct(smooth, false);
    const DctPicture fitted = ForwardDct(smooth, false, nullptr, ChromaHalving::Fitted);
    for (int c = 0; c < 3; ++c) {
      const DctComponent& a = average.components[size_t(c)];
      const size_t n = size_t(a.blocksWide) * size_t(a.blocksHigh) * 64;
      EXPECT_TRUE(std::equal(a.coefficients.get(), a.coefficients.get() + n,
                             fitted.components[size_t(c)].coefficients.get()))
          << "component " << c;
    }
  }
}

}  // namespace
}  // namespace kv
