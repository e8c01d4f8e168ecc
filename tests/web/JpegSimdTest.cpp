// SPDX-License-Identifier: GPL-3.0-or-later
// The WebAssembly libjpeg's SIMD128 hooks (src/web/jpeg) give the bytes of libjpeg's C routines:
// jpeg-simd-check, run by node, decodes each picture with the hooks and without and compares,
// encodes it again both ways at several qualities and compares, and puts random and extreme
// coefficient blocks through both inverse DCTs. Each case also checks that
// the hooks it is about ran, so that C is not compared with itself.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CliFixture.h"
#include "PictureMakers.h"
#include "WebPaths.h"

namespace kv::test {
namespace {

// Appended piece by piece, as in WebPaths.h (GCC 12's false warning on a chain of +).
std::string CheckerPath() {
  std::string path = KV_WEB_BUILD;
  return path.append("/jpeg-simd-check.js");
}

class JpegSimdTest : public CliTest {
 protected:
  void SetUp() override {
    if (const std::string missing = MissingWebBuild(); !missing.empty()) GTEST_SKIP() << missing;
    if (!std::filesystem::exists(CheckerPath()))
      GTEST_SKIP() << CheckerPath() << " is missing: `make web` builds it";
    CliTest::SetUp();
  }

  // The checker's output; its exit status in status.
  std::string Check(const std::string& args, int& status) {
    const std::string out = Path("check.txt");
    const std::string command =
        NodePath() + " '" + CheckerPath() + "' " + args + " >'" + out + "' 2>&1";
    const int raw = std::system(command.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(out);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(JpegSimdTest, InverseDctAgreesOnRandomAndExtremeBlocks) {
  int status = 0;
  const std::string out = Check("idct", status);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("blocks 120000 agree"), std::string::npos) << out;
}

struct DecodeCase {
  const char* name;
  int width, height, lumaH, lumaV, quality;
  bool progressive;
  const char* hooks;  // the checker's counts that must be above 0
};

// Widths around the hooks' 8- and 16-column steps and the 2-column edge below which libjpeg does
// not upsample fancily; qualities from the finest steps to the coarsest.
const DecodeCase kDecodeCases[] = {
    {"4:2:0", 301, 203, 2, 2, 90, false, "idct ycc h2v2 fdct quantize rgb"},
    {"4:2:0, coarse steps", 160, 97, 2, 2, 3, false, "idct ycc h2v2 fdct quantize rgb"},
    {"4:2:0, finest steps", 67, 45, 2, 2, 100, false, "idct ycc h2v2 fdct quantize rgb"},
    {"4:2:0, progressive", 250, 171, 2, 2, 85, true, "idct ycc h2v2 fdct quantize rgb"},
    {"4:2:2", 333, 101, 2, 1, 92, false, "idct ycc h2v1 fdct quantize rgb"},
    {"4:2:2, narrow", 19, 40, 2, 1, 70, false, "idct ycc h2v1 fdct quantize rgb"},
    {"4:4:4", 75, 53, 1, 1, 95, false, "idct ycc fdct quantize rgb"},
    {"4:2:0, 5 columns", 5, 33, 2, 2, 90, false, "idct ycc fdct quantize rgb"},
};

class JpegSimdDecodeTest : public JpegSimdTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(JpegSimdDecodeTest, DecodesAsTheCRoutines) {
  const DecodeCase& c = GetParam();
  JpegRecipe recipe;
  recipe.width = c.width, recipe.height = c.height;
  recipe.lumaH = c.lumaH, recipe.lumaV = c.lumaV;
  recipe.quality = c.quality, recipe.progressive = c.progressive;
  // Smooth ramps with noise and a hard edge: every kind of block, and colours near the range's
  // ends, where the clamps act.
  recipe.sample = [&](int x, int y, uint8_t* s) {
    const unsigned noise = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 24;
    s[0] = uint8_t(x * 255 / c.width);
    s[1] = uint8_t(x > c.width / 2 ? 255 - noise / 8 : noise / 8);
    s[2] = uint8_t((y * 255 / c.height + noise / 4) & 0xFF);
  };
  const Bytes jpeg = MakeJpeg(recipe);
  ASSERT_FALSE(jpeg.empty());
  int status = 0;
  const std::string out = Check("decode '" + Write("picture.jpg", jpeg) + "'", status);
  EXPECT_EQ(status, 0) << out;
  for (const char* layout : {"RGB: ", "BGR: ", "BGRA: ", "XRGB: "})
    EXPECT_NE(out.find(layout), std::string::npos) << out;
  std::string hooks = c.hooks;
  for (size_t at = 0; at < hooks.size();) {
    const size_t end = std::min(hooks.find(' ', at), hooks.size());
    const std::string hook = hooks.substr(at, end - at);
    EXPECT_NE(out.find(hook + " "), std::string::npos) << out;
    EXPECT_EQ(out.find(hook + " 0"), std::string::npos) << hook << " did not run: " << out;
    at = end + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegSimdDecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(JpegSimdTest, ADamagedFileGetsLibjpegsMessage) {
  int status = 0;
  const std::string out =
      Check("decode '" + Write("bad.jpg", Bytes{0xFF, 0xD8, 0xFF, 0x00}) + "'", status);
  EXPECT_EQ(status, 2) << out;
  EXPECT_NE(out.find("libjpeg: "), std::string::npos) << out;
}

}  // namespace
}  // namespace kv::test
