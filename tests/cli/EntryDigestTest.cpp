// SPDX-License-Identifier: GPL-3.0-or-later
// The entries of fixed pictures and choices, pinned by their SHA-256. The other tests compare the
// streamed path with the window's; this table catches a change that alters every entry alike. A
// change that means to alter an entry changes its digest here, and says why in its commit.
#include <gtest/gtest.h>

#include <functional>

#include "CliFixture.h"
#include "MetadataMakers.h"
#include "Sha256.h"

namespace kv::test {
namespace {

Bytes Photo(int width, int height, bool progressive = false, bool fullChroma = false) {
  JpegRecipe s;
  s.width = width;
  s.height = height;
  s.progressive = progressive;
  s.fullChroma = fullChroma;
  s.sample = [](int x, int y, uint8_t* rgb) { PhotoLikeSample(x, y, rgb); };
  return MakeJpeg(s);
}

Bytes GreyPhoto(int width, int height) {
  JpegRecipe s;
  s.width = width;
  s.height = height;
  s.kind = JpegKind::kGrey;
  s.sample = [](int x, int y, uint8_t* grey) {
    uint8_t rgb[3];
    PhotoLikeSample(x, y, rgb);
    grey[0] = uint8_t((rgb[0] + 2 * rgb[1] + rgb[2]) / 4);
  };
  return MakeJpeg(s);
}

Bytes PhotoBmp(int width, int height) {
  std::vector<uint32_t> values;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t rgb[3];
      PhotoLikeSample(x, y, rgb);
      values.push_back(uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2]);
    }
  BmpSpec s;
  s.width = width;
  s.height = height;
  s.pixels = PackRows(values, width, height, 24, false);
  return WriteBmp(s);
}

struct DigestCase {
  const char* label;
  std::function<Bytes()> picture;
  const char* extension;
  std::vector<std::string> args;        // the job's choices, after the limits of the rules
  std::vector<std::string> extraRules;  // lines added to the standard rules
  const char* sha256;
};
void PrintTo(const DigestCase& c, std::ostream* os) {
  *os << c.label;
}

class EntryDigest : public CliTest, public ::testing::WithParamInterface<DigestCase> {};

TEST_P(EntryDigest, IsPinned) {
  const DigestCase& c = GetParam();
  const std::string picture = Write(std::string("photo") + c.extension, c.picture());
  std::vector<std::string> rules = StandardRules();
  rules.insert(rules.end(), c.extraRules.begin(), c.extraRules.end());
  const std::string rulesPath = WriteLines("club.txt", rules);
  std::vector<std::string> args = {"--rules", rulesPath, "--no-user-data", "--member",       "1234",
                                   "--set",   "#N=07",   "--out",          MakeFolder("out")};
  args.insert(args.end(), c.args.begin(), c.args.end());
  args.push_back(picture);
  const RunResult r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  const Bytes entry = ReadBytes(Path("out/1234_07_photo.jpg"));
  ASSERT_FALSE(entry.empty());
  EXPECT_EQ(Sha256Hex(entry), c.sha256) << entry.size() << " bytes";
}

const std::vector<std::string> kKeepAndEmbed = {"metadata = keep", "colour profile = embed"};

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryDigest,
    ::testing::Values(
        DigestCase{"Fitted",
                   [] { return Photo(333, 251); },
                   ".jpg",
                   {},
                   {},
                   "4318060dc1210c96ce8ec379f8669cc14aed91240148a833c083070ad361c190"},
        DigestCase{"FittedSmallLimit",
                   [] { return Photo(333, 251); },
                   ".jpg",
                   {"--size", "3"},
                   {},
                   "3f5d73067a84bb52778fe9f4b9038eeee8eddf9c6475f449a640753e013d862f"},
        DigestCase{"Best",
                   [] { return Photo(1000, 700); },
                   ".jpg",
                   {"--best", "--width", "300", "--height", "300", "--size", "20"},
                   {},
                   "942414eb290d377cc4a82cf1463efd8076308af66bd827e15a775379da30b8f6"},
        DigestCase{"BestTurnedSharpened",
                   [] { return Photo(700, 500); },
                   ".jpg",
                   {"--best", "--rotate", "left", "--sharpen", "low", "--size", "8"},
                   {},
                   "9d58289b261eba205340ca07cecfd049296669a16abf8a93061c726944a00fab"},
        DigestCase{"BestShrunkCropped",
                   [] { return Photo(1500, 1100); },
                   ".jpg",
                   {"--best", "--width", "300", "--height", "300", "--size", "20", "--crop",
                    "13,7,1490,1093"},
                   {},
                   "15f631175baf39cc459e52cec9e6e2a89decad490be19d82bf10c6b4909a36fa"},
        DigestCase{
            "BestShrunkTurned",
            [] { return Photo(2500, 1700); },
            ".jpg",
            {"--best", "--width", "300", "--height", "300", "--size", "20", "--rotate", "right"},
            {},
            "20c55a9d90744b1fe93bef122c2a5cf086670a82aa384eab32e2436213efc55c"},
        // Fitted to more than 256 K pixels, so the halving, the DCT, the estimates and the
        // sampling comparison are split among threads.
        DigestCase{"BestSplitAmongThreads",
                   [] { return Photo(1800, 1260); },
                   ".jpg",
                   {"--best", "--width", "700", "--height", "500", "--size", "60"},
                   {},
                   "89b4f18ab902bc7f86e431de9cd6fb37da16e6a83779ebef1d9d27187d6a3d9f"},
        DigestCase{"TurnedRightCroppedSharpened",
                   [] { return Photo(333, 251); },
                   ".jpg",
                   {"--rotate", "right", "--crop", "10,20,240,300", "--sharpen", "low"},
                   {},
                   "e20fe560607a860f1c18c204d53f3b634f94238c2d612b3de54080e6b9432372"},
        DigestCase{"CroppedSharpenedHigh",
                   [] { return Photo(333, 251); },
                   ".jpg",
                   {"--crop", "7,5,300,240", "--sharpen", "high"},
                   {},
                   "751663c85aa3b9c86b6b834c78c90da7736a9a426fa44123f548586e9f3382f6"},
        DigestCase{"Bmp",
                   [] { return PhotoBmp(333, 251); },
                   ".bmp",
                   {},
                   {},
                   "6a05ef9d72523f6981e5698696f13f5be2a127988476f4845f4bb372512c3461"},
        DigestCase{"Oriented",
                   [] { return WithMarkers(Photo(251, 333), {ExifMarker(CameraExif(6, false))}); },
                   ".jpg",
                   {},
                   {},
                   "0e5542b90889adafa7a9331fe64cfadd63485d97dd45f8c8b1a9b292d576f1b6"},
        DigestCase{"Profiled",
                   [] { return WithMarkers(Photo(333, 251), IccMarkers(AdobeRgbProfile())); },
                   ".jpg",
                   {},
                   {},
                   "677f41e463ad94134b53df41d4c04c666478c007900adc28ff228aa5350e93e9"},
        DigestCase{"KeptMetadataEmbeddedProfile",
                   [] { return WithMarkers(Photo(333, 251), {ExifMarker(CameraExif(1, true))}); },
                   ".jpg",
                   {"--sharpen", "low"},
                   kKeepAndEmbed,
                   "7456964662411754b0f979c5ae7c8f60eb8d5413ec7b6a8ecf3c1c56d80d2797"},
        DigestCase{"Grey",
                   [] { return GreyPhoto(333, 251); },
                   ".jpg",
                   {},
                   {},
                   "cc40cef526435d5358c8fa14e4def76a86f7d7c20da7d88538d1afb0223a581e"},
        DigestCase{"Progressive",
                   [] { return Photo(301, 203, true); },
                   ".jpg",
                   {"--crop", "31,9,290,190", "--sharpen", "high"},
                   {},
                   "aa20346083d63ca09c468c9f5d813f60f97775ae3fe73eec674b8a4243cb36fa"},
        DigestCase{"FullChroma",
                   [] { return Photo(301, 203, false, true); },
                   ".jpg",
                   {"--crop", "1,1,300,202"},
                   {},
                   "a8bc0b2efe47327b46af7bb7d05e634a4071b473a33f731378a7beb5fcd22520"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace kv::test
