// SPDX-License-Identifier: GPL-3.0-or-later
// The step logic both front ends share: the rows a state shows, what Ctrl+Z and step 5's "back"
// restore in each step, and the save from any step that fits first and takes the fit back.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>

#include "platform/Error.h"
#include "workflow/StepFlow.h"

namespace kv {
namespace {

// A width x height picture whose every byte is value, so that two pictures of one size differ.
BitmapPtr Picture(int width, int height, uint8_t value = 0) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    int bpp = 0;
    std::memset(RowAddress(b, y, bpp), value, size_t(width) * 3);
  }
  return MakeBitmap(std::move(b));
}

// A width x height picture of stripes and a gradient, which sharpening changes.
BitmapPtr Pattern(int width, int height) {
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y) {
    int bpp = 0;
    uint8_t* row = RowAddress(b, y, bpp);
    for (int x = 0; x < width * 3; ++x) row[x] = uint8_t((x / 9) % 2 ? 40 + y : 200 - y);
  }
  return MakeBitmap(std::move(b));
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y) {
    int bpp = 0;
    if (std::memcmp(RowAddress(a, y, bpp), RowAddress(b, y, bpp), size_t(a.Width()) * 3) != 0)
      return false;
  }
  return true;
}

uint8_t FirstByte(const Bitmap& b) {
  int bpp = 0;
  return *RowAddress(b, 0, bpp);
}

// Limits 100 x 80; the working picture 80 x 60 of value 1.
WorkState Limited(int step) {
  WorkState s;
  s.WidthLimit = 100;
  s.HeightLimit = 80;
  s.SizeLimit = 200;
  s.MemberId = "1234";
  s.SettingsValid = true;
  s.Step = step;
  s.WorkBitmap = Picture(80, 60, 1);
  return s;
}

TEST(StepFlowTest, EveryRowIsShownAgainAsEntered) {
  for (const StepRow row :
       {StepRow::Step1Complete, StepRow::Step1Incomplete, StepRow::Step2, StepRow::Step3,
        StepRow::Step4, StepRow::Step5BeforeSave, StepRow::Step5AfterSave}) {
    WorkState s = Limited(StepSave);
    s.AfterSave = true;
    s.SettingsValid = row != StepRow::Step1Incomplete;
    EnterRow(s, row);
    EXPECT_EQ(RowShown(s), row) << TextOf(row).prompt;
    EXPECT_EQ(s.Step, TextOf(row).step);
  }
}

// The 80 x 60 picture's selection as step 3 crops it: clipped to the picture, none when empty.
TEST(StepFlowTest, SelectionsAreClippedToThePicture) {
  const WorkState s = Limited(StepCrop);
  const struct {
    Rect selection;
    std::optional<Rect> cropped;
  } cases[] = {
      {{10, 5, 50, 40}, Rect{10, 5, 50, 40}},      // inside
      {{-20, -10, 100, 90}, Rect{0, 0, 80, 60}},   // over every edge
      {{70, 50, 200, 200}, Rect{70, 50, 80, 60}},  // over the right and bottom
      {{30, 30, 30, 50}, std::nullopt},            // no width
      {{10, 20, 40, 20}, std::nullopt},            // no height
      {{90, 10, 120, 40}, std::nullopt},           // right of the picture
      {{50, 40, 20, 10}, std::nullopt},            // upside down
  };
  for (const auto& c : cases) {
    const Rect& r = c.selection;
    EXPECT_EQ(ClippedSelection(s, r), c.cropped)
        << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  EXPECT_EQ(WholePicture(s), (Rect{0, 0, 80, 60}));
}

// Each step's change keeps the copy that Ctrl+Z in the step it leads to gives back: the picture as
// it was before the change, whatever the change did to it.
TEST(StepFlowTest, UndoInTheNextStepGivesBackThePictureBeforeTheChange) {
  const struct {
    const char* name;
    int step;
    std::function<void(WorkState&)> change;
    int widthAfter;
    bool pixelsKept;
    std::optional<StepRow> rowAfterUndo;
  } cases[] = {
      {"turn", StepTurn, [](WorkState& s) { TurnKeepingUndo(s, QuarterTurn::Clockwise); }, 1200,
       false, std::nullopt},
      {"crop and fit", StepCrop,
       [](WorkState& s) {
         EXPECT_TRUE(CropKeepingUndo(s, Rect{-5, 10, 50, 400}));
         EnterRow(s, FitToStep4(s));
       },
       50, false, StepRow::Step3},
      {"fit only", StepCrop,
       [](WorkState& s) {
         EXPECT_FALSE(CropKeepingUndo(s, std::nullopt));
         EnterRow(s, FitToStep4(s));
       },
       1600, true, StepRow::Step3},
      {"sharpen", StepSharpen,
       [](WorkState& s) { EnterRow(s, SharpenKeepingUndo(s, SharpenLevel::High)); }, 1600, false,
       StepRow::Step4},
      {"keep unsharpened", StepSharpen,
       [](WorkState& s) { EnterRow(s, SharpenKeepingUndo(s, std::nullopt)); }, 1600, true,
       StepRow::Step4},
  };
  for (const auto& c : cases) {
    // Large enough for the sharpening to change it, within the limits as in step 4 and 5.
    WorkState s = Limited(c.step);
    s.WidthLimit = 2000;
    s.HeightLimit = 1500;
    s.WorkBitmap = Pattern(1600, 1200);
    const BitmapPtr before = s.WorkBitmap;
    c.change(s);
    EXPECT_EQ(s.WorkBitmap->Width(), c.widthAfter) << c.name;
    EXPECT_EQ(SamePixels(*s.WorkBitmap, *before), c.pixelsKept) << c.name;
    const StepBack back = Undo(s);
    EXPECT_TRUE(back.changed) << c.name;
    EXPECT_EQ(back.row, c.rowAfterUndo) << c.name;
    EXPECT_TRUE(SamePixels(*s.WorkBitmap, *before)) << c.name;
  }
}

struct UndoCase {
  const char* name;
  int step;
  bool afterSave;
  bool undoAvailable;
  int undoWidth, undoHeight;  // 0 x 0: an empty undo copy
  uint8_t undoValue;          // 1: the working picture's pixels
  // Expected:
  bool changed, restored;
  std::optional<StepRow> row;
  int width;  // of the working picture after the undo
  bool fileConforms;
  bool loggedUndoCrop;
};

void PrintTo(const UndoCase& c, std::ostream* os) {
  *os << c.name;
}

class UndoTest : public ::testing::TestWithParam<UndoCase> {};

TEST_P(UndoTest, RestoresWhatTheStepMade) {
  const UndoCase& c = GetParam();
  WorkState s = Limited(c.step);
  s.AfterSave = c.afterSave;
  s.FileConforms = true;
  s.UndoAvailable = c.undoAvailable;
  s.UndoBitmap =
      c.undoWidth ? Picture(c.undoWidth, c.undoHeight, c.undoValue) : std::make_shared<Bitmap>();
  const BitmapPtr before = s.WorkBitmap;

  const StepBack back = Undo(s);

  EXPECT_EQ(back.changed, c.changed);
  EXPECT_EQ(back.row, c.row);
  EXPECT_EQ(s.WorkBitmap->Width(), c.width);
  EXPECT_EQ(s.FileConforms, c.fileConforms);
  EXPECT_EQ(s.LogText.find("undo crop") != std::string::npos, c.loggedUndoCrop);
  if (c.restored) {
    // The working picture is a copy of the undo copy, which stays as it was but is used up.
    EXPECT_NE(s.WorkBitmap, before);
    EXPECT_NE(s.WorkBitmap, s.UndoBitmap);
    EXPECT_EQ(FirstByte(*s.WorkBitmap), c.undoValue);
    EXPECT_FALSE(s.UndoAvailable);
  } else {
    EXPECT_EQ(s.WorkBitmap, before);
  }
  // Only the undo of the crop starts step 3 again on the whole picture.
  if (c.row == StepRow::Step3)
    EXPECT_EQ(back.crop, (Rect{0, 0, c.width, s.WorkBitmap->Height()}));
  else
    EXPECT_FALSE(back.crop);
}

INSTANTIATE_TEST_SUITE_P(
    ByStep, UndoTest,
    ::testing::Values(
        UndoCase{"Step1", StepLoad, false, true, 60, 80, 1, false, false, {}, 80, true, false},
        UndoCase{"Turn", StepTurn, false, true, 60, 80, 1, true, true, {}, 60, false, false},
        UndoCase{"NoCopy", StepTurn, false, false, 60, 80, 1, false, false, {}, 80, true, false},
        UndoCase{"EmptyCopy", StepTurn, false, true, 0, 0, 0, false, false, {}, 80, true, false},
        UndoCase{"Step3BackToTurn", StepCrop, false, true, 60, 80, 1, true, false, StepRow::Step2,
                 80, true, false},
        UndoCase{"CropAndFitTakenBack", StepSharpen, false, true, 400, 300, 1, true, true,
                 StepRow::Step3, 400, false, true},
        UndoCase{"SharpeningTakenBack", StepSave, false, true, 80, 60, 2, true, true,
                 StepRow::Step4, 80, true, false},
        // A copy over the limits could not be saved as it is shown: it stays.
        UndoCase{
            "Oversized", StepSave, false, true, 400, 300, 1, false, false, {}, 80, true, false},
        // After a save, the entry stands for the picture only while the pixels are the same.
        UndoCase{"AfterSaveSamePixels", StepSave, true, true, 80, 60, 1, true, true, StepRow::Step4,
                 80, true, false},
        UndoCase{"AfterSaveOtherPixels", StepSave, true, true, 80, 60, 2, true, true,
                 StepRow::Step4, 80, false, false}));

TEST(StepFlowTest, BackToSharpeningRestoresOnlyAFittingCopy) {
  WorkState s = Limited(StepSave);
  s.UndoAvailable = true;
  s.UndoBitmap = Picture(80, 60, 2);
  EXPECT_EQ(BackToSharpening(s), StepRow::Step4);
  EXPECT_EQ(FirstByte(*s.WorkBitmap), 2);
  EXPECT_FALSE(s.UndoAvailable);

  WorkState over = Limited(StepSave);
  const BitmapPtr shown = over.WorkBitmap;
  over.UndoAvailable = true;
  over.UndoBitmap = Picture(400, 300);
  EXPECT_EQ(BackToSharpening(over), StepRow::Step4);  // step 4 all the same
  EXPECT_EQ(over.WorkBitmap, shown);
  EXPECT_FALSE(over.UndoAvailable);
}

struct FitCase {
  const char* name;
  int width, height;
  bool fitted;
  int fittedWidth, fittedHeight;
};

void PrintTo(const FitCase& c, std::ostream* os) {
  *os << c.name;
}

class FitForSaveTest : public ::testing::TestWithParam<FitCase> {};

// A completed save keeps the fit; one that does not complete finds the picture, the undo copy and
// its availability as they were before Ctrl+S.
TEST_P(FitForSaveTest, FitsForTheEntryAndTakesItBack) {
  const FitCase& c = GetParam();
  for (const bool saved : {true, false}) {
    WorkState s = Limited(StepTurn);
    s.WorkBitmap = Picture(c.width, c.height, 1);
    s.UndoBitmap = Picture(c.height, c.width, 3);  // the picture before a turn
    s.UndoAvailable = true;
    const BitmapPtr picture = s.WorkBitmap, undo = s.UndoBitmap;
    {
      FitForSave fit(s);
      EXPECT_EQ(fit.Fitted(), c.fitted);
      EXPECT_EQ(s.WorkBitmap->Width(), c.fittedWidth);
      EXPECT_EQ(s.WorkBitmap->Height(), c.fittedHeight);
      if (!saved) fit.TakeBack();
    }
    if (saved && c.fitted) {
      // Ctrl+Z after the save gives the picture before the fit.
      EXPECT_EQ(s.UndoBitmap->Width(), c.width);
      EXPECT_NE(s.UndoBitmap, picture);
    } else {
      EXPECT_EQ(s.WorkBitmap, picture);
      EXPECT_EQ(s.UndoBitmap, undo);
    }
    EXPECT_TRUE(s.UndoAvailable);
  }
}

INSTANTIATE_TEST_SUITE_P(ByPicture, FitForSaveTest,
                         ::testing::Values(FitCase{"WithinLimits", 80, 60, false, 80, 60},
                                           FitCase{"AtTheLimits", 100, 80, false, 100, 80},
                                           FitCase{"TooWide", 400, 200, true, 100, 50},
                                           FitCase{"TooHigh", 60, 160, true, 30, 80}));

// A picture whose fit would lose a side is refused with the fit's message, and nothing changes.
TEST(StepFlowTest, AFitThatFailsChangesNothing) {
  WorkState s = Limited(StepTurn);
  s.PicturePath = "thin.jpg";
  s.WorkBitmap = Picture(1000, 2);
  s.UndoBitmap = Picture(2, 1000);
  s.UndoAvailable = false;
  const BitmapPtr picture = s.WorkBitmap, undo = s.UndoBitmap;
  EXPECT_THROW(FitForSave{s}, KvError);
  EXPECT_EQ(s.WorkBitmap, picture);
  EXPECT_EQ(s.UndoBitmap, undo);
  EXPECT_FALSE(s.UndoAvailable);
}

}  // namespace
}  // namespace kv
