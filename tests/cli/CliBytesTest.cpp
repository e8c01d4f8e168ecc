// The entry kestrovane-cli writes is, byte for byte, the file the program's own steps and saving
// function write for the same picture, limits and choices; its --log lines are theirs too.
#include <gmock/gmock.h>

#include <optional>

#include "CliFixture.h"
#include "imaging/PictureFile.h"
#include "imaging/LanczosFit.h"
#include "imaging/Resample.h"
#include "imaging/Rotate.h"
#include "imaging/Sharpen.h"
#include "platform/Files.h"
#include "saving/EntryWriter.h"

namespace kv::clitest {
namespace {

using ::testing::StartsWith;

enum class Source { Jpeg, JpegFullChroma, JpegProgressive, Bmp };

struct BytesCase {
  const char* label;
  Source source;
  int width, height, quality;
  std::vector<std::string> args;  // options of the job itself
  int widthLimit = 120, heightLimit = 90, sizeLimit = 30;
  std::string turn = "";         // as RotateBitmap names it
  std::optional<Rect> crop;
  double amount = 0;
  bool best = false;  // --best, and the window's best-quality setting
};
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.label; }

// The window's steps, in its order, with its functions.
EntryFileResult WindowSave(const BytesCase& c, const std::string& picture,
                           const std::string& destination) {
  Bitmap work = LoadPicture(picture);
  bool conforms = work.Width() <= c.widthLimit && work.Height() <= c.heightLimit &&
                  FileSizeKb(picture) <= c.sizeLimit;
  if (!c.turn.empty()) {
    work = RotateBitmap(c.turn, work);
    conforms = false;
  }
  if (c.crop) {
    work = CropBitmap(work, *c.crop);
    conforms = false;
  }
  work = FitPicture(work, c.widthLimit, c.heightLimit, c.best);
  if (c.amount > 0) {
    work = SharpenBitmap(work, SharpenRadius(work.Width(), work.Height()), c.amount);
    conforms = false;
  }
  return SaveEntryFile(work, conforms, picture, destination, c.sizeLimit, c.best);
}

class SameBytes : public CliTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(SameBytes, AsTheWindowWrites) {
  const BytesCase& c = GetParam();
  const std::string ext = c.source == Source::Bmp ? ".bmp" : ".jpg";
  const std::string picture =
      c.source == Source::Bmp ? WriteBmp("photo" + ext, c.width, c.height)
                              : WriteJpeg("photo" + ext, c.width, c.height, c.quality,
                                          c.source == Source::JpegFullChroma,
                                          c.source == Source::JpegProgressive);
  const std::string cliFolder = MakeFolder("cli"), windowFolder = MakeFolder("window");
  std::vector<std::string> args = {"--width", std::to_string(c.widthLimit), "--height",
                                   std::to_string(c.heightLimit), "--size",
                                   std::to_string(c.sizeLimit), "--set", "#N=07", "--out",
                                   cliFolder, "--log"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(picture);
  const RunResult r = RunStandard(args);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string name = "1234_07_photo.jpg";
  const EntryFileResult window = WindowSave(c, picture, windowFolder + "/" + name);
  const Bytes written = ReadBytes(cliFolder + "/" + name);
  ASSERT_FALSE(written.empty());
  EXPECT_TRUE(written == ReadBytes(windowFolder + "/" + name)) << "the entries differ";

  // Load line, the trial lines (or nothing for a copy), the status line, then the entry's path.
  std::vector<std::string> expected = window.copied ? std::vector<std::string>{} : window.logLines;
  expected.push_back(window.statusLine);
  expected.push_back(cliFolder + "/" + name);
  std::vector<std::string> lines = r.OutLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines[0], StartsWith("FILE \"photo" + ext + "\" LOADED " +
                                   std::to_string(FileSizeKb(picture)) + " kb (" +
                                   std::to_string(c.width) + "x" + std::to_string(c.height) + ")"));
  lines.erase(lines.begin());
  EXPECT_EQ(lines, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, SameBytes,
    ::testing::Values(
        BytesCase{"FittedStreamed", Source::Jpeg, 333, 251, 90, {}},
        BytesCase{"FittedSharpenedLow", Source::Jpeg, 333, 251, 90, {"--sharpen", "low"}, 120, 90, 30, "", std::nullopt, 50},
        BytesCase{"CroppedSharpenedHigh", Source::Jpeg, 333, 251, 90, {"--crop", "7,5,300,240", "--sharpen", "high"}, 120, 90, 30, "", Rect{7, 5, 300, 240}, 80},
        BytesCase{"CroppedWithinLimits", Source::Jpeg, 333, 251, 90, {"--crop", "13,17,113,97"}, 120, 90, 30, "", Rect{13, 17, 113, 97}},
        BytesCase{"TallCropSmallLimit", Source::Jpeg, 333, 251, 95, {"--crop", "100,0,180,251", "--sharpen", "low"}, 120, 90, 3, "", Rect{100, 0, 180, 251}, 50},
        BytesCase{"TurnedRightCropped", Source::Jpeg, 333, 251, 90, {"--rotate", "right", "--crop", "10,20,240,300", "--sharpen", "low"}, 120, 90, 30, "rotate90", Rect{10, 20, 240, 300}, 50},
        BytesCase{"TurnedLeft", Source::Jpeg, 333, 251, 90, {"--rotate", "left"}, 120, 90, 30, "rotate270"},
        BytesCase{"FullChromaCropped", Source::JpegFullChroma, 301, 203, 92, {"--crop", "1,1,300,202"}, 100, 100, 30, "", Rect{1, 1, 300, 202}},
        BytesCase{"ProgressiveCropped", Source::JpegProgressive, 301, 203, 92, {"--crop", "31,9,290,190", "--sharpen", "high"}, 150, 100, 30, "", Rect{31, 9, 290, 190}, 80},
        BytesCase{"WithinPixelsOverSize", Source::Jpeg, 110, 85, 100, {}, 120, 90, 3},
        BytesCase{"LargeLoweredHard", Source::Jpeg, 1000, 700, 90, {"--sharpen", "low"}, 300, 300, 5, "", std::nullopt, 50},
        BytesCase{"BmpSharpened", Source::Bmp, 333, 251, 0, {"--sharpen", "low"}, 120, 90, 30, "", std::nullopt, 50},
        BytesCase{"BmpWithinLimitsEncoded", Source::Bmp, 100, 80, 0, {}},
        BytesCase{"ConformingJpegCopied", Source::Jpeg, 100, 80, 90, {}},
        BytesCase{"ConformingJpegSharpened", Source::Jpeg, 100, 80, 90, {"--sharpen", "low"}, 120, 90, 30, "", std::nullopt, 50},
        BytesCase{"BestStreamed", Source::Jpeg, 1000, 700, 90, {"--best"}, 300, 300, 20, "", std::nullopt, 0, true},
        BytesCase{"BestCroppedSharpened", Source::Jpeg, 1000, 700, 92, {"--best", "--crop", "17,9,990,650", "--sharpen", "low"}, 300, 300, 20, "", Rect{17, 9, 990, 650}, 50, true},
        BytesCase{"BestTurnedLeft", Source::Jpeg, 700, 500, 90, {"--best", "--rotate", "left"}, 200, 200, 8, "rotate270", std::nullopt, 0, true},
        BytesCase{"BestBmpLargeLimit", Source::Bmp, 333, 251, 0, {"--best"}, 120, 90, 300, "", std::nullopt, 0, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CliTest, ConformingJpegIsCopiedByteForByte) {
  const std::string picture = WriteJpeg("small.jpg", 100, 80);
  const RunResult r = RunStandard({"--set", "#N=07", "--log", picture});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.OutLines(), (std::vector<std::string>{
                              "FILE \"small.jpg\" LOADED " + std::to_string(FileSizeKb(picture)) +
                                  " kb (100x80) WITHIN SIZE LIMITS",
                              "FILE COPIED TO \"1234_07_small.jpg\"", Path("1234_07_small.jpg")}));
  EXPECT_TRUE(ReadBytes(Path("1234_07_small.jpg")) == ReadBytes(picture));

  // A crop, even of the whole picture, means the picture is no longer the file: it is encoded.
  const RunResult cropped =
      RunStandard({"--set", "#N=08", "--crop", "0,0,100,80", picture});
  ASSERT_EQ(cropped.status, 0) << cropped.err;
  EXPECT_FALSE(ReadBytes(Path("1234_08_small.jpg")) == ReadBytes(picture));
}

}  // namespace
}  // namespace kv::clitest
