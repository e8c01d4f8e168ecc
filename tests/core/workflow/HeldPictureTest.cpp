// SPDX-License-Identifier: GPL-3.0-or-later
// A picture held as it is shown: the reduced copy, the fit and the full-size region read from the
// file again give the pixels of the window's steps on the whole picture, whatever the camera's
// orientation and the member's turns; a damaged or changed file is refused in the member's words.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "MetadataMakers.h"
#include "TempFolder.h"
#include "imaging/Resample.h"
#include "platform/Error.h"
#include "workflow/HeldPicture.h"
#include "workflow/Workflow.h"

namespace kv::test {
namespace {

WorkState Limits(bool best) {
  WorkState s;
  s.WidthLimit = 120;
  s.HeightLimit = 90;
  s.SizeLimit = 30;
  s.BestQuality = best;
  return s;
}

// The pixels without the rows' padding.
Bytes PixelsOf(const Bitmap& b) {
  Bytes out;
  for (int y = 0; y < b.Height(); ++y) {
    int bpp = 0;
    const uint8_t* row = RowAddress(b, y, bpp);
    for (int x = 0; x < b.Width(); ++x) out.insert(out.end(), row + x * bpp, row + x * bpp + 3);
  }
  return out;
}

Bytes Photo(int width, int height, int orientation) {
  JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.sample = PhotoLikeSample;
  const Bytes plain = MakeJpeg(recipe);
  if (orientation == 1) return plain;
  return WithMarkers(plain, {ExifMarker(CameraExif(orientation, false))});
}

constexpr QuarterTurn CW = QuarterTurn::Clockwise;
constexpr QuarterTurn ACW = QuarterTurn::Anticlockwise;

struct HeldCase {
  const char* label;
  int orientation;
  std::vector<QuarterTurn> turns;
  std::optional<Rect> crop;  // in the turned picture
  bool best;
};
void PrintTo(const HeldCase& c, std::ostream* os) {
  *os << c.label;
}

class HeldPictureTest : public TempFolder {};
class EveryHeldCase : public HeldPictureTest, public ::testing::WithParamInterface<HeldCase> {};

// 480 x 360 on a 40 x 30 screen: held at an eighth; the best fit within 120 x 90 reads a half.
TEST_P(EveryHeldCase, ShowsFitsAndZoomsAsTheWholePictureSteps) {
  const HeldCase& c = GetParam();
  std::filesystem::create_directory(Path("staged"));
  const std::string source = Write("staged/photo.jpg", Photo(480, 360, c.orientation));
  const std::string shown = Path("photo.jpg");

  WorkState whole = Limits(c.best);
  Workflow steps(whole);
  const std::string wholeLine = steps.Load(source);
  for (QuarterTurn t : c.turns) steps.Turn(t);
  const BitmapPtr turned = whole.WorkBitmap;

  WorkState s = Limits(c.best);
  std::optional<HeldPicture> held;
  EXPECT_EQ(LoadHeld(s, source, shown, 40, 30, held), wholeLine);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->denominator, 8);
  EXPECT_EQ(s.PicturePath, shown);
  EXPECT_EQ(s.PictureMetadata.notes, whole.PictureMetadata.notes);
  EXPECT_EQ(s.WorkBitmap, held->display);
  for (QuarterTurn t : c.turns) held = TurnHeld(*held, t);
  ASSERT_EQ(held->Width(), turned->Width());
  ASSERT_EQ(held->Height(), turned->Height());
  // The copy shown: every side reduced as libjpeg rounds it.
  EXPECT_EQ(held->display->Width(), (turned->Width() + 7) / 8);
  EXPECT_EQ(held->display->Height(), (turned->Height() + 7) / 8);

  const Rect area{7, 11, 57, 51};
  EXPECT_EQ(PixelsOf(HeldRegion(s, *held, area)), PixelsOf(CropBitmap(*turned, area)));
  EXPECT_EQ(HeldRegion(s, *held, {turned->Width() - 3, 0, turned->Width() + 9, 2}).Width(), 3);

  // The Pixels view dragged across the picture, 50 x 40 on the screen, in steps of 13 and 7
  // pixels: every step shows the whole picture's pixels, and a few neighbourhoods serve them all.
  HeldViewer viewer(50 * 40 * 9);
  int moves = 0;
  for (int x = -20, y = -10; x < turned->Width() && y < turned->Height();
       x += 13, y += 7, ++moves) {
    const Rect view{x, y, x + 50, y + 40};
    const HeldViewer::Area* kept = viewer.Around(s, *held, view);
    ASSERT_NE(kept, nullptr);
    const Rect shown = *ClippedToHeld(*held, view);
    const Rect within{shown.left - kept->rect.left, shown.top - kept->rect.top,
                      shown.right - kept->rect.left, shown.bottom - kept->rect.top};
    ASSERT_EQ(PixelsOf(CropBitmap(kept->pixels, within)), PixelsOf(CropBitmap(*turned, shown)))
        << "step " << moves;
  }
  EXPECT_LE(viewer.Decodes(), moves / 4) << moves << " steps";
  EXPECT_EQ(viewer.Around(s, *held, {-9, -9, 0, 0}), nullptr);

  if (c.crop) steps.Crop(*c.crop);
  steps.Fit();
  EXPECT_EQ(PixelsOf(FitHeld(s, *held, c.crop)), PixelsOf(*whole.WorkBitmap));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EveryHeldCase,
    ::testing::Values(HeldCase{"Upright", 1, {}, std::nullopt, false},
                      HeldCase{"UprightBest", 1, {}, Rect{0, 0, 480, 360}, true},
                      HeldCase{"ClockwiseCropped", 1, {CW}, Rect{10, 20, 300, 400}, false},
                      HeldCase{"AnticlockwiseBest", 1, {ACW}, std::nullopt, true},
                      HeldCase{"HalfTurnCroppedBest", 1, {CW, CW}, Rect{5, 5, 400, 300}, true},
                      HeldCase{"ThreeQuarters", 1, {CW, CW, CW}, std::nullopt, false},
                      HeldCase{"CameraTurnedBack", 6, {ACW}, Rect{3, 9, 470, 350}, true},
                      HeldCase{"CameraTurnedOn", 8, {ACW}, std::nullopt, false},
                      HeldCase{"CameraMirrored", 5, {CW}, std::nullopt, false},
                      HeldCase{"CameraUpsideDownBest", 3, {}, std::nullopt, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(DisplayDenominator, TheLargestReductionThatStillCoversTheScreen) {
  const struct {
    int width, height, screenWidth, screenHeight, expected;
  } cases[] = {
      {12000, 8000, 1920, 1080, 4},  // 3000 x 2000 for 1620 x 1080 shown
      {5472, 3648, 1920, 1080, 2},   // 20 MP: 2736 x 1824
      {2000, 1500, 1920, 1080, 1},   // the screen shows nearly all of it
      {1080, 7680, 1920, 1080, 4},   // a tall strip: the height decides
      {16000, 1000, 1920, 1080, 8},  // and a wide one, the width
      {12000, 8000, 0, 1080, 1},     // no screen: whole
  };
  for (const auto& c : cases)
    EXPECT_EQ(DisplayDenominator(c.width, c.height, c.screenWidth, c.screenHeight), c.expected)
        << c.width << "x" << c.height << " on " << c.screenWidth << "x" << c.screenHeight;
}

// Around a view the neighbourhood grows up to the bound (at most by the view's size on each side),
// centred, moved back within the picture, and what a side the picture cuts short cannot take
// goes to the other.
TEST(HeldNeighbourhood, GrowsAboutTheViewWithinTheBoundAndThePicture) {
  HeldPicture upright;
  upright.storedWidth = 480;
  upright.storedHeight = 360;
  HeldPicture sideways = upright;
  sideways.turns = {CW};  // 360 x 480
  const struct {
    const char* label;
    const HeldPicture& held;
    Rect area;
    int64_t maxPixels;
    Rect expected;
    int towardsX = 0, towardsY = 0;
  } cases[] = {
      {"twice each side", upright, {100, 100, 150, 140}, 8000, {75, 80, 175, 160}},
      {"at the corner", upright, {0, 0, 50, 40}, 8000, {0, 0, 100, 80}},
      {"at the far corner", upright, {430, 320, 480, 360}, 8000, {380, 280, 480, 360}},
      {"bound far off", upright, {100, 100, 150, 140}, 1'000'000'000, {50, 60, 200, 180}},
      {"bound below the view", upright, {100, 100, 150, 140}, 100, {100, 100, 150, 140}},
      {"whole rows", upright, {0, 100, 480, 140}, 57600, {0, 60, 480, 180}},
      {"turned", sideways, {300, 400, 360, 480}, 19200, {240, 320, 360, 480}},
      {"the whole picture", sideways, {0, 0, 360, 480}, 9600, {0, 0, 360, 480}},
      {"moving right and up", upright, {100, 100, 150, 140}, 8000, {88, 70, 188, 150}, 1, -1},
      {"moving left", upright, {100, 100, 150, 140}, 8000, {62, 80, 162, 160}, -1, 0},
  };
  for (const auto& c : cases) {
    const Rect r = HeldNeighbourhood(c.held, c.area, c.maxPixels, c.towardsX, c.towardsY);
    EXPECT_EQ(r, c.expected) << c.label << ": " << r.left << "," << r.top << "," << r.right << ","
                             << r.bottom;
  }
}

// What the screen shows whole (or a BMP) is loaded as the window loads it.
TEST_F(HeldPictureTest, PicturesTheScreenShowsWholeAreNotHeld) {
  BmpSpec bmp;
  bmp.width = 4;
  bmp.height = 2;
  bmp.pixels = PackRows(std::vector<uint32_t>(8, 0x336699), 4, 2, 24, false);
  const std::string pictures[] = {Write("small.jpg", Photo(60, 40, 1)),
                                  Write("large.bmp", WriteBmp(bmp))};
  for (const std::string& path : pictures) {
    WorkState s = Limits(false);
    std::optional<HeldPicture> held = HeldPicture{};
    LoadHeld(s, path, path, 1, 1, held);  // a BMP is never held, however small the screen
    if (path.ends_with(".jpg")) {
      held = HeldPicture{};
      LoadHeld(s, path, path, 40, 30, held);
    }
    EXPECT_FALSE(held.has_value()) << path;
    WorkState whole = Limits(false);
    Workflow(whole).Load(path);
    EXPECT_EQ(PixelsOf(*s.WorkBitmap), PixelsOf(*whole.WorkBitmap)) << path;
  }
}

// The file is read again at each step: messages name the picture as the member knows it, and a
// file that is no longer the one loaded is refused rather than fitted.
TEST_F(HeldPictureTest, DamagedOrChangedFilesAreRefusedInTheMembersWords) {
  std::filesystem::create_directory(Path("staged"));
  const Bytes photo = Photo(480, 360, 1);
  const std::string source = Write("staged/photo.jpg", Bytes(photo.begin(), photo.begin() + 900));
  const std::string shown = Path("photo.jpg");
  WorkState s = Limits(false);
  std::optional<HeldPicture> held;
  try {
    LoadHeld(s, source, shown, 40, 30, held);
    ADD_FAILURE() << "a cut file loaded";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot read picture file \"" + shown + "\": ", 0), 0u)
        << e.what();
  }
  EXPECT_FALSE(held.has_value());
  EXPECT_FALSE(s.HasPicture());
  EXPECT_EQ(s.PicturePath, "");

  Write("staged/photo.jpg", photo);
  LoadHeld(s, source, shown, 40, 30, held);
  ASSERT_TRUE(held.has_value());
  Write("staged/photo.jpg", Photo(480, 320, 1));
  const std::string changed =
      "Cannot read picture file \"" + shown + "\": the file has changed since it was loaded";
  for (const auto& step : {+[](const WorkState&st, const HeldPicture&h) { FitHeld(st, h, {}); },
                           +[](const WorkState&st, const HeldPicture&h) {
                             HeldRegion(st, h, {0, 0, 8, 8});
                           },
                           +[](const WorkState&st, const HeldPicture&h) {
                             HeldViewer viewer;
                             viewer.Around(st, h, {0, 0, 8, 8});
                           }}) {
    try {
      step(s, *held);
      ADD_FAILURE() << "a changed file was read";
    } catch (const KvError& e) {
      EXPECT_EQ(e.what(), changed);
    }
  }
  std::filesystem::remove(source);
  EXPECT_THROW(FitHeld(s, *held, {}), KvError);
}

}  // namespace
}  // namespace kv::test
