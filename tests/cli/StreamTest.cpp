// The streamed crop and fit gives the very pixels of the whole-picture path, for every kind of
// JPEG the decoder reads row by row, and fails on a damaged file even below the crop.
#include <gmock/gmock.h>

#include <cstring>

#include "CliFixture.h"
#include "cli/PictureStream.h"
#include "imaging/JpegCodec.h"
#include "imaging/PictureFile.h"
#include "imaging/Resample.h"
#include "platform/Error.h"

namespace kv::test {
namespace {

struct StreamCase {
  const char* label;
  test::JpegSpec recipe;
  Rect crop;  // empty: the whole picture
  int widthLimit, heightLimit;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.label; }

test::JpegSpec Recipe(int w, int h, test::JpegKind kind = test::JpegKind::kColour,
                    bool fullChroma = false, bool progressive = false, int restartRows = 0) {
  test::JpegSpec s;
  s.width = w;
  s.height = h;
  s.kind = kind;
  s.fullChroma = fullChroma;
  s.progressive = progressive;
  s.restartRows = restartRows;
  s.quality = 85;
  s.sample = [kind](int x, int y, uint8_t* out) {
    uint8_t rgb[3];
    test::PhotoLikeSample(x, y, rgb);
    if (kind == test::JpegKind::kGrey) out[0] = rgb[1];
    else if (kind == test::JpegKind::kColour) std::memcpy(out, rgb, 3);
    else out[0] = rgb[0], out[1] = rgb[1], out[2] = rgb[2], out[3] = uint8_t(x + y);
  };
  return s;
}

void ExpectSamePixels(const Bitmap& a, const Bitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  if (a.Width() == 0) return;  // no rows to compare (and no row memory for memcmp)
  for (int y = 0; y < a.Height(); ++y) {
    int bpp = 0;
    ASSERT_EQ(std::memcmp(RowAddress(a, y, bpp), RowAddress(b, y, bpp), size_t(a.Width()) * 3), 0)
        << "row " << y;
  }
}

class StreamedFit : public CliTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamedFit, SamePixelsAsWholePicture) {
  const StreamCase& c = GetParam();
  const Bytes jpeg = test::MakeJpeg(c.recipe);
  ASSERT_FALSE(jpeg.empty());
  const std::string path = Write("p.jpg", jpeg);
  const Rect crop = c.crop.Width() > 0 ? c.crop : Rect{0, 0, c.recipe.width, c.recipe.height};

  const Bitmap whole = FitToLimits(CropBitmap(LoadPicture(path), crop), c.widthLimit, c.heightLimit);
  JpegRowReader reader(path);
  const Bitmap streamed = cli::StreamCropFit(reader, crop, c.widthLimit, c.heightLimit);
  ExpectSamePixels(streamed, whole);
  EXPECT_EQ(reader.NextRow(), reader.Height());  // the file was read to its end
}

using K = test::JpegKind;
INSTANTIATE_TEST_SUITE_P(
    Pictures, StreamedFit,
    ::testing::Values(
        StreamCase{"ReducedWhole", Recipe(640, 480), {}, 150, 100},
        StreamCase{"ReducedOddSize", Recipe(333, 251), {}, 120, 90},
        StreamCase{"ReducedByWholeFactor", Recipe(400, 300), {}, 100, 75},
        StreamCase{"SlightReduction", Recipe(161, 121), {}, 160, 120},
        StreamCase{"CropSkipsRowsAndColumns", Recipe(333, 251), {17, 33, 301, 240}, 120, 90},
        StreamCase{"CropWithinLimits", Recipe(333, 251), {5, 7, 105, 87}, 120, 90},
        StreamCase{"WholeWithinLimits", Recipe(100, 80), {}, 120, 90},
        StreamCase{"CropOneRowHigh", Recipe(333, 251), {0, 250, 333, 251}, 120, 90},
        StreamCase{"CropOneColumnWide", Recipe(333, 251), {332, 0, 333, 251}, 120, 90},
        StreamCase{"Grey", Recipe(321, 203, K::kGrey), {3, 3, 320, 200}, 100, 100},
        StreamCase{"FullChroma", Recipe(321, 203, K::kColour, true), {}, 100, 100},
        StreamCase{"Progressive", Recipe(321, 203, K::kColour, false, true), {9, 21, 300, 190}, 100, 60},
        StreamCase{"Cmyk", Recipe(200, 150, K::kCmyk), {1, 2, 199, 148}, 64, 64},
        StreamCase{"RestartMarkers", Recipe(333, 251, K::kColour, false, false, 2), {0, 40, 333, 200}, 120, 90}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CliTest, DamagedFileFailsEvenBelowTheCrop) {
  Bytes jpeg = test::MakeJpeg(Recipe(400, 300));
  jpeg.resize(jpeg.size() * 2 / 3);
  const std::string path = Write("cut.jpg", jpeg);
  {
    JpegRowReader reader(path);
    EXPECT_THROW(cli::StreamCropFit(reader, Rect{0, 0, 100, 20}, 50, 50), KvError);
  }
  {
    JpegRowReader reader(path);
    EXPECT_THROW(cli::DecodeAndDiscard(reader), KvError);
  }
  EXPECT_THROW(LoadPicture(path), KvError);
}

}  // namespace
}  // namespace kv::test
