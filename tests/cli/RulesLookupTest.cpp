// SPDX-License-Identifier: GPL-3.0-or-later
// Where kestrovane-cli finds the club's rules without --rules: beside the program first, then the
// user's configuration folder, then the system folders in order; --print-rules-path shows which.
#include <gmock/gmock.h>

#include <filesystem>

#include "CliFixture.h"

namespace kv::test {
namespace {

using ::testing::HasSubstr;

// A copy of the program in its own folder, so no rules file beside the built one takes part.
class CliRulesLookup : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    MakeFolder("bin");
    std::filesystem::copy_file(KV_CLI_PATH, Path("bin/kestrovane-cli"));
    program = Path("bin/kestrovane-cli");
    environment = "XDG_CONFIG_DIRS=" + Path("sys1") + ":" + Path("sys2");
  }
  std::string PutRules(const std::string& name) {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    return WriteLines(name, StandardRules());
  }
};

TEST_F(CliRulesLookup, PrintRulesPathFollowsTheOrder) {
  RunResult r = Run({"--print-rules-path"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  for (const char* place : {"bin/kestrovane.txt", "appdata/kestrovane/rules.txt",
                            "sys1/kestrovane/rules.txt", "sys2/kestrovane/rules.txt"})
    EXPECT_THAT(r.err, HasSubstr(Path(place))) << "every place looked at is named";

  // Each place put in turn, from the last looked at to the first: the newest always wins.
  for (const char* place : {"sys2/kestrovane/rules.txt", "sys1/kestrovane/rules.txt",
                            "appdata/kestrovane/rules.txt", "bin/kestrovane.txt"}) {
    const std::string path = PutRules(place);
    r = Run({"--print-rules-path"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.OutLines(), std::vector<std::string>{path});
  }
  r = Run({"--print-rules-path", "--rules", rules_});
  EXPECT_EQ(r.OutLines(), std::vector<std::string>{rules_}) << "--rules overrides the lookup";
  r = Run({"--print-rules-path", "--rules", Path("absent.txt")});
  EXPECT_EQ(r.status, 2);
}

TEST_F(CliRulesLookup, RulesFromTheUsersFolderWithTheUsualUserDataFile) {
  PutRules("appdata/kestrovane/rules.txt");
  // The user data file keeps its name and place, whichever rules file was found.
  WriteLines("appdata/kestrovane.txt", {"KESTROVANE DATA", "member = 777", "END OF USER DATA"});
  const std::string picture = WriteJpeg("p.jpg", 40, 30);
  const RunResult r = Run({"--set", "#N=03", picture});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.OutLines(), std::vector<std::string>{Path("777_03_p.jpg")});
}

TEST_F(CliRulesLookup, NoRulesFileAnywhereSaysWhereOneBelongs) {
  const std::string picture = WriteJpeg("p.jpg", 40, 30);
  const RunResult r = Run({"--member", "1", picture});
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("invalid width limit"));
  EXPECT_THAT(r.err, HasSubstr(Path("appdata/kestrovane/rules.txt") + "  (for this user)"));
}

}  // namespace
}  // namespace kv::test
