// SPDX-License-Identifier: GPL-3.0-or-later
// The page's WebAssembly module under node, driven as the page drives it: its entries equal the
// native kestrovane-cli's for the same steps, and bad files give the native session's messages.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "MetadataMakers.h"
#include "Session.h"
#include "WebPaths.h"

namespace kv::test {
namespace {

std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string JsonText(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class WebModuleTest : public CliTest {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingWebBuild(); !missing.empty()) GTEST_SKIP() << missing;
    CliTest::SetUp();
  }

  // The module's steps on the picture: the one line SessionSteps.mjs prints; the entry in "out".
  std::string RunSteps(const std::string& picture, const std::string& name,
                       const std::string& stepsJson, bool best = false, int screen = 0) {
    const std::string job = Path("job.json");
    std::ofstream(job) << "{\"rules\":" << JsonText(rules_) << ",\"picture\":" << JsonText(picture)
                       << ",\"name\":" << JsonText(name)
                       << ",\"member\":\"1234\",\"number\":\"05\",\"best\":"
                       << (best ? "true" : "false") << ",\"screen\":" << screen
                       << ",\"steps\":" << stepsJson
                       << ",\"out\":" << JsonText(Path("module-entry.jpg")) << "}";
    const std::string out = Path("module-out.txt");
    std::string script = KV_WEB_TESTS;
    script.append("/SessionSteps.mjs");
    const std::string command = Quote(NodePath()) + " " + Quote(script) + " " + Quote(WebOutput()) +
                                " " + Quote(job) + " >" + Quote(out) + " 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(out);
    return ReadText(out);
  }
};

struct StepsCase {
  const char* name;
  bool bmp;
  int orientation;                   // of the camera's EXIF block, 0 for none
  const char* steps;                 // the page's calls after the load
  std::vector<std::string> options;  // kestrovane-cli's for the same steps
  bool best;
  int screen = 0;  // a screen's sides that the picture is held reduced for; 0: the default
};

const StepsCase kStepsCases[] = {
    {"default", false, 0, R"([["toCrop"],["fit"],["keep"],["save"]])", {}, false},
    {"turned, cropped, sharpened",
     false,
     0,
     R"([["turnLeft"],["toCrop"],["crop",{"left":12,"top":40,"right":290,"bottom":333}],)"
     R"(["sharpen","high"],["save"]])",
     {"--rotate", "left", "--crop", "12,40,290,333", "--sharpen", "high"},
     false},
    {"best, sharpened low",
     false,
     0,
     R"([["toCrop"],["fit"],["sharpen","low"],["save"]])",
     {"--sharpen", "low", "--best"},
     true},
    {"saved from step 2", false, 0, R"([["turnRight"],["saveNow"]])", {"--rotate", "right"}, false},
    {"oriented by the camera", false, 6, R"([["toCrop"],["fit"],["keep"],["save"]])", {}, false},
    {"BMP",
     true,
     0,
     R"([["toCrop"],["fit"],["sharpen","high"],["save"]])",
     {"--sharpen", "high"},
     false},
    {"held, turned, cropped, sharpened",
     false,
     0,
     R"([["turnRight"],["toCrop"],["crop",{"left":12,"top":40,"right":290,"bottom":333}],)"
     R"(["sharpen","low"],["save"]])",
     {"--rotate", "right", "--crop", "12,40,290,333", "--sharpen", "low"},
     false,
     40},
    {"held, oriented by the camera, best",
     false,
     8,
     R"([["toCrop"],["fit"],["keep"],["save"]])",
     {"--best"},
     true,
     40},
    {"held, saved from step 2",
     false,
     0,
     R"([["turnLeft"],["saveNow"]])",
     {"--rotate", "left"},
     false,
     40},
};

TEST_F(WebModuleTest, SameEntriesAsTheNativeProgram) {
  for (const StepsCase& c : kStepsCases) {
    Bytes picture = PhotoJpegOfKind(400, 300, JpegKind::kColour);
    if (c.orientation)
      picture = WithMarkers(picture, {ExifMarker(CameraExif(c.orientation, false))});
    const std::string name = c.bmp ? "photo.bmp" : "photo.jpg";
    const std::string path = c.bmp ? WriteBmp(name, 400, 300) : Write(name, picture);
    const std::string line = RunSteps(path, name, c.steps, c.best, c.screen);
    EXPECT_NE(line.find("\"saved\":true"), std::string::npos) << c.name << ": " << line;
    EXPECT_NE(line.find("\"fileName\":\"1234_05_photo.jpg\""), std::string::npos) << line;

    std::vector<std::string> args = {"--set", "#N=05", "--out", MakeFolder("cli")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(path);
    const RunResult native = RunStandard(args);
    ASSERT_EQ(native.status, 0) << c.name << ": " << native.err;
    EXPECT_TRUE(ReadBytes(Path("module-entry.jpg")) == ReadBytes(Path("cli/1234_05_photo.jpg")))
        << c.name;
    std::filesystem::remove_all(Path("cli"));
    std::filesystem::remove(Path("module-entry.jpg"));
  }
}

// The module stages a picture under the name the member gave, so its messages name it so: the
// native session in a folder of the same name says the same.
TEST_F(WebModuleTest, BadFilesGiveTheNativeSessionsMessages) {
  const Bytes photo = PhotoJpegOfKind(400, 300, JpegKind::kColour);
  const struct {
    const char* name;
    Bytes bytes;
  } bad[] = {
      {"text.jpg", Bytes{'n', 'o', ' ', 'J', 'P', 'E', 'G'}},
      {"cut.jpg", Bytes(photo.begin(), photo.begin() + photo.size() / 3)},
      {"short.bmp", Bytes{'B', 'M', 0, 0, 0}},
      {"photo.gif", photo},
  };
  const std::filesystem::path before = std::filesystem::current_path();
  for (const auto& b : bad) {
    const std::string path = Write(b.name, b.bytes);
    const std::string line = RunSteps(path, b.name, "[]");
    std::filesystem::create_directories(folder_ / "native");
    std::filesystem::current_path(folder_ / "native");
    web::Session native;
    const Bytes rules = ReadBytes(rules_);
    native.SetRules(std::string(rules.begin(), rules.end()));
    native.Start({2026, 12, 17});
    native.ApplySettings(web::SettingsEntries{"1234", "120", "90", "30", true, false});
    const std::string message =
        native.Load(b.name, std::string(b.bytes.begin(), b.bytes.end())).error;
    std::filesystem::current_path(before);
    ASSERT_FALSE(message.empty()) << b.name;
    EXPECT_NE(line.find(JsonText(message)), std::string::npos)
        << b.name << ": native \"" << message << "\", module " << line;
    // The page is left at step 1, as before the load.
    EXPECT_NE(line.find("\"step\":1"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace kv::test
