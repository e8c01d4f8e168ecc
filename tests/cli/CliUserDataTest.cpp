// SPDX-License-Identifier: GPL-3.0-or-later
// The user data file as the command line meets it: limits saved against other club rules give
// way to the club's, said on standard error, and a damaged file is kept beside itself and told.
#include <gmock/gmock.h>

#include <filesystem>

#include "CliFixture.h"
#include "imaging/PictureFile.h"
#include "platform/Files.h"

namespace kv::test {
namespace {

using ::testing::HasSubstr;

std::pair<int, int> EntrySize(const std::string& path) {
  const Bitmap b = LoadPicture(path);
  return {b.Width(), b.Height()};
}

// The standard rules allow 120 x 90 pixels and 30 kb; the member saved 60 x 45 pixels and 30 kb.
// A 100 x 75 picture shows which limits were used: within the club's it keeps its size.
TEST_F(CliTest, SavedLimitsTheMemberHasNotSeenTheClubsAgainstGiveWay) {
  struct Case {
    const char* name;
    const char* seenLine;  // in the user data file, or none
    std::vector<std::string> options;
    std::pair<int, int> entry;
    bool note;
  } cases[] = {
      {"never seen", nullptr, {}, {100, 75}, true},
      {"seen", "club limits = 120 90 30", {}, {60, 45}, false},
      {"an older club's seen", "club limits = 100 90 30", {}, {100, 75}, true},
      {"all three given",
       nullptr,
       {"--width", "60", "--height", "45", "--size", "30"},
       {60, 45},
       false},
      {"width given", nullptr, {"--width", "80"}, {80, 60}, true},
  };
  const std::string picture = WriteJpeg("p.jpg", 100, 75);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty line where the seen line is left out: it sets nothing.
    const std::string userData =
        WriteLines("appdata/kestrovane.txt",
                   {"KESTROVANE DATA", "member = 1234", "width <= 60 pixels", "height <= 45 pixels",
                    "file size <= 30 kilobytes", c.seenLine ? c.seenLine : "", "END OF USER DATA"});
    const Bytes before = ReadBytes(userData);
    std::vector<std::string> args = {"--rules", rules_, "--set", "#N=01", "--overwrite"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(picture);
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(EntrySize(Path("1234_01_p.jpg")), c.entry);
    const std::string note =
        "kestrovane-cli: the club's limits (120 x 90 pixels, 30 kb) are used, not the different "
        "ones saved in \"" +
        userData + "\" (60 x 45 pixels, 30 kb); --width, --height and --size choose others.\n";
    EXPECT_EQ(r.err, c.note ? note : std::string());
    EXPECT_EQ(ReadBytes(userData), before) << "the command line never writes the file";
  }
}

TEST_F(CliTest, DamagedUserDataFileIsKeptOnceAndTold) {
  const std::string picture = WriteJpeg("p.jpg", 40, 30);
  const std::string userData = Path("appdata/kestrovane.txt");
  const std::string damaged = "KESTROVANE DATA\r\nmember = 999\r\nwidth <";
  Write("appdata/kestrovane.txt", Bytes(damaged.begin(), damaged.end()));
  const std::string told = "kestrovane-cli: The user data file \"" + userData +
                           "\" could not be read whole: it ends before its \"END OF USER DATA\" "
                           "line. A copy of it is kept as \"" +
                           userData + ".damaged\"; check the settings, some may be missing.";
  for (const char* entry : {"01", "02"}) {
    const RunResult r = Run({"--rules", rules_, "--set", std::string("#N=") + entry, picture});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.OutLines(), std::vector<std::string>{Path("999_" + std::string(entry) + "_p.jpg")})
        << "what could be read is used";
    EXPECT_EQ(r.ErrLines(), std::vector<std::string>{told});
  }
  EXPECT_EQ(FilesIn(Path("appdata")),
            (std::vector<std::string>{"kestrovane.txt", "kestrovane.txt.damaged"}))
      << "one copy for the same damage, however many runs";
  EXPECT_EQ(ReadBytes(userData + ".damaged"), Bytes(damaged.begin(), damaged.end()));

  // Settings the damaged file lost stop the run; the damage is told first.
  const std::string lost = "KESTROVANE DA";
  Write("appdata/kestrovane.txt", Bytes(lost.begin(), lost.end()));
  const RunResult r = Run({"--rules", rules_, "--set", "#N=03", picture});
  EXPECT_EQ(r.status, 2);
  ASSERT_EQ(r.ErrLines().size(), 3u) << r.err;
  EXPECT_THAT(r.ErrLines()[0], HasSubstr(userData + ".damaged.2\""));
  EXPECT_THAT(r.ErrLines()[1], HasSubstr("invalid member id"));
}

}  // namespace
}  // namespace kv::test
