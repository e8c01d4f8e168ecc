// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
// libjpeg's headers want <cstdio> before them, and jerror.h after jpeglib.h.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "PhotoLike.h"
#include "TestFolder.h"
#include "imaging/JpegCodec.h"
#include "imaging/JpegDct.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "saving/BestWriter.h"
#include "saving/EntryWriter.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

using test::PhotoLike;

struct Decoded {
  bool ok = false;
  int width = 0, height = 0, components = 0;
};

struct DecodeError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Decodes every scanline with libjpeg; ok is false when the data is not a whole JPEG.
Decoded DecodeAll(const std::vector<uint8_t>& bytes) {
  Decoded d;
  jpeg_decompress_struct cinfo;
  DecodeError err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = [](j_common_ptr c) {
    std::longjmp(reinterpret_cast<DecodeError*>(c->err)->jump, 1);
  };
  err.pub.emit_message = [](j_common_ptr c, int level) {
    if (level < 0) std::longjmp(reinterpret_cast<DecodeError*>(c->err)->jump, 1);  // corrupt data
  };
  std::vector<JSAMPLE> row;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Decoded{};
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  row.resize(size_t(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  d = {true, int(cinfo.output_width), int(cinfo.output_height), cinfo.output_components};
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return d;
}

class EntryWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = test::FreshTestFolder("kv-saving"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::vector<uint8_t> Bytes(const std::string& name) const { return ReadFileBytes(Path(name)); }
  // The bytes a conforming picture's file had when it was loaded.
  static FileBytes Kept(std::vector<uint8_t> bytes) {
    return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    WriteFileAtomic(Path(name), bytes.data(), bytes.size());
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(EntryWriterTest, SearchWritesTheLastTrialWithinTheLimit) {
  const Bitmap picture = PhotoLike(640, 480, 1);
  const int kb80 = int(KbOfBytes(int64_t(EncodeJpeg(picture, 80).size())));
  // Limits below, around and above the size at quality 80, so both phases run.
  for (int limit : {kb80 / 3, kb80 - 3, kb80, kb80 + 5, kb80 * 2}) {
    SCOPED_TRACE("limit " + std::to_string(limit) + ", q80 " + std::to_string(kb80));
    EntryFileResult r =
        SaveEntryFile(picture, nullptr, Path("photo.jpg"), Path("entry.jpg"), limit);
    EXPECT_FALSE(r.copied);
    EXPECT_TRUE(r.written);
    EXPECT_TRUE(r.conforms);
    EXPECT_TRUE(r.overLimitMessage.empty());
    EXPECT_LE(r.kb, limit);
    EXPECT_EQ(FileSizeKb(Path("entry.jpg")), r.kb);
    // The file is the last trial: the encoding at the reported quality, and a whole JPEG.
    EXPECT_EQ(Bytes("entry.jpg"), EncodeJpeg(picture, r.quality));
    Decoded d = DecodeAll(Bytes("entry.jpg"));
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.width, 640);
    EXPECT_EQ(d.height, 480);
    EXPECT_EQ(d.components, 3);
    EXPECT_EQ(r.statusLine, "FILE SAVED AS \"entry.jpg\" " + std::to_string(r.kb) + " kb");
    ASSERT_EQ(int(r.logLines.size()), r.encodings - 1);
    if (!r.logLines.empty()) {
      EXPECT_EQ(r.logLines.back(), "FILE \"entry.jpg\" SAVED " + std::to_string(r.kb) +
                                       " kb, q= " + std::to_string(r.quality));
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"entry.jpg"}) << "no temporary file stays";
  }
}

// Coarse noise that no quality brings to 1 kb: nothing is written, neither a new file nor over
// one that may be replaced, and the message names the smallest size of all the trials.
TEST_F(EntryWriterTest, EntryThatCannotMeetTheLimitIsNotWritten) {
  const Bitmap picture = PhotoLike(800, 600, 2);
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  struct Case {
    const char* what;
    bool existing;
    bool best;
  } cases[] = {{"new", false, false},
               {"replacing", true, false},
               {"best, new", false, true},
               {"best, replacing", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.existing) Write("tiny.jpg", old);
    const EntryFileResult r =
        SaveEntryFile(picture, nullptr, Path("a.jpg"), Path("tiny.jpg"), 1, {},
                      c.existing ? WriteMode::Replace : WriteMode::NoReplace, c.best);
    EXPECT_FALSE(r.written);
    EXPECT_FALSE(r.conforms);
    EXPECT_EQ(r.quality, 1);
    if (c.existing)
      EXPECT_EQ(Bytes("tiny.jpg"), old);
    else
      EXPECT_FALSE(fs::exists(Path("tiny.jpg")));
    EXPECT_EQ(Files(),
              c.existing ? std::vector<std::string>{"tiny.jpg"} : std::vector<std::string>{})
        << "no temporary file stays";

    // The smallest of the trial lines' sizes (a plain search does not log its first trial, at
    // quality 80, which is the largest).
    ASSERT_GE(r.logLines.size(), 2u);
    int64_t smallest = INT64_MAX;
    for (size_t k = 0; k + 1 < r.logLines.size(); ++k) {
      const std::string& line = r.logLines[k];
      ASSERT_EQ(line.rfind("FILE \"tiny.jpg\" SAVED ", 0), 0u) << line;
      smallest = std::min<int64_t>(smallest, std::stoll(line.substr(line.find(" SAVED ") + 7)));
    }
    EXPECT_GT(smallest, 1);
    EXPECT_EQ(r.kb, smallest);
    EXPECT_EQ(r.overLimitMessage,
              "The entry \"tiny.jpg\" was not saved: the smallest file reached is " +
                  std::to_string(smallest) + " kb, over the limit of 1 kb.");
    EXPECT_EQ(r.bestMayMeetLimit, !c.best);
    EXPECT_EQ(r.statusLine, "FILE \"tiny.jpg\" NOT SAVED, OVER THE SIZE LIMIT OF 1 kb");
    EXPECT_EQ(r.logLines.back(), r.statusLine) << "the activity log says so too";
    fs::remove(Path("tiny.jpg"));
  }
}

TEST_F(EntryWriterTest, ConformingJpegIsCopiedByteForByte) {
  const Bitmap picture = PhotoLike(320, 240, 3);
  const std::vector<uint8_t> original = EncodeJpeg(picture, 93);  // not what the search would make
  Write("loaded.JPG", original);
  Write("old.jpg", {1, 2, 3});
  for (const char* destination : {"new.jpg", "old.jpg"}) {
    EntryFileResult r =
        SaveEntryFile(picture, Kept(original), Path("loaded.JPG"), Path(destination), 300);
    EXPECT_TRUE(r.copied);
    EXPECT_TRUE(r.conforms);
    EXPECT_EQ(Bytes(destination), original);
    const std::string line = std::string("FILE COPIED TO \"") + destination + "\"";
    EXPECT_EQ(r.statusLine, line);
    EXPECT_EQ(r.logLines, std::vector<std::string>{line});
  }
  EXPECT_EQ(Bytes("loaded.JPG"), original) << "the source is untouched";
}

// The copy writes the bytes read at load, whatever stands at the loaded file's path by now.
TEST_F(EntryWriterTest, CopyWritesTheBytesLoadedNotThoseAtThePathNow) {
  const std::vector<uint8_t> loaded = EncodeJpeg(PhotoLike(160, 120, 8), 90);
  const std::vector<uint8_t> other = EncodeJpeg(PhotoLike(640, 480, 9), 100);
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    const char* destination;
  };
  const Case cases[] = {
      {"another file renamed over it",
       [&] {
         Write("new.jpg", other);
         fs::rename(Path("new.jpg"), Path("loaded.jpg"));
       },
       "entry.jpg"},
      {"removed", [&] { fs::remove(Path("loaded.jpg")); }, "entry.jpg"},
      {"rewritten in place",
       [&] {
         std::ofstream(Path("loaded.jpg"), std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(other.data()), std::streamsize(other.size()));
       },
       "entry.jpg"},
      {"replaced, and the entry goes to its path",
       [&] {
         Write("new.jpg", other);
         fs::rename(Path("new.jpg"), Path("loaded.jpg"));
       },
       "loaded.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("loaded.jpg", loaded);
    fs::remove(Path("entry.jpg"));
    const FileBytes kept = Kept(Bytes("loaded.jpg"));
    c.meanwhile();
    const EntryFileResult r =
        SaveEntryFile(PhotoLike(160, 120, 8), kept, Path("loaded.jpg"), Path(c.destination), 300);
    EXPECT_TRUE(r.copied);
    EXPECT_EQ(Bytes(c.destination), loaded);
    EXPECT_EQ(r.kb, KbOfBytes(int64_t(loaded.size())));
    ASSERT_TRUE(r.bytes);
    EXPECT_EQ(*r.bytes, loaded) << "what a copy of the entry writes";
  }
}

TEST_F(EntryWriterTest, OnlyAConformingJpegIsCopied) {
  const Bitmap picture = PhotoLike(320, 240, 4);
  Write("loaded.bmp", {'B', 'M', 0, 0});
  Write("loaded.jpg", EncodeJpeg(picture, 93));
  struct Case {
    bool conforms;
    const char* source;
  } cases[] = {{true, "loaded.bmp"}, {false, "loaded.jpg"}};
  for (const Case& c : cases) {
    EntryFileResult r = SaveEntryFile(picture, c.conforms ? Kept(Bytes(c.source)) : nullptr,
                                      Path(c.source), Path("entry.jpg"), 300);
    EXPECT_FALSE(r.copied) << c.source;
    EXPECT_EQ(Bytes("entry.jpg"), EncodeJpeg(picture, r.quality)) << c.source;
  }
}

TEST_F(EntryWriterTest, SaveAgainCopiesTheFileJustWritten) {
  const Bitmap picture = PhotoLike(320, 240, 5);
  EntryFileResult first = SaveEntryFile(picture, nullptr, Path("x.bmp"), Path("first.jpg"), 20);
  ASSERT_TRUE(first.conforms);
  EntryFileResult again =
      SaveEntryFile(picture, first.bytes, Path("first.jpg"), Path("second.jpg"), 20);
  EXPECT_TRUE(again.copied);
  EXPECT_EQ(Bytes("second.jpg"), Bytes("first.jpg"));
}

TEST_F(EntryWriterTest, CopyOntoItselfWritesNothing) {
  const std::vector<uint8_t> original = EncodeJpeg(PhotoLike(64, 48, 6), 80);
  Write("same.jpg", original);
  const auto before = fs::last_write_time(Path("same.jpg"));
  // Named differently, the same file on disk.
  const std::string other = (dir_ / "." / "same.jpg").string();
  EntryFileResult r =
      SaveEntryFile(PhotoLike(64, 48, 6), Kept(original), Path("same.jpg"), other, 300);
  EXPECT_TRUE(r.copied);
  EXPECT_EQ(Bytes("same.jpg"), original);
  EXPECT_EQ(fs::last_write_time(Path("same.jpg")), before);
  EXPECT_EQ(Files(), std::vector<std::string>{"same.jpg"});
}

TEST_F(EntryWriterTest, FailedWritesLoseNothing) {
  const Bitmap picture = PhotoLike(400, 300, 7);
  Write("entry.jpg", {'o', 'l', 'd'});
  Write("source.jpg", EncodeJpeg(picture, 80));

  // A file size cap makes every write past 2000 bytes fail, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  rlimit cap = saved;
  cap.rlim_cur = 2000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
  std::string encodeError, copyError;
  try {
    SaveEntryFile(picture, nullptr, Path("x.bmp"), Path("entry.jpg"), 300);
  } catch (const KvError& e) {
    encodeError = e.what();
  }
  try {
    SaveEntryFile(picture, Kept(Bytes("source.jpg")), Path("source.jpg"), Path("entry.jpg"), 300);
  } catch (const KvError& e) {
    copyError = e.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_NE(encodeError.find(Path("entry.jpg")), std::string::npos) << encodeError;
  EXPECT_NE(copyError.find(Path("entry.jpg")), std::string::npos) << copyError;
  EXPECT_EQ(Bytes("entry.jpg"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Files(), (std::vector<std::string>{"entry.jpg", "source.jpg"})) << "no half file stays";

  // A missing folder is refused with the file named, for an encoded entry and a copy alike.
  struct Case {
    bool conforms;
    std::string source, destination, named;
  } cases[] = {
      {false, Path("x.bmp"), Path("no-folder/entry.jpg"), Path("no-folder/entry.jpg")},
      // A parent path that is a file and a folder at the target stop root too.
      {false, Path("x.bmp"), Path("source.jpg/entry.jpg"), Path("source.jpg/entry.jpg")},
      {true, Path("source.jpg"), Path("source.jpg/entry.jpg"), Path("source.jpg/entry.jpg")},
      {true, Path("source.jpg"), Path("no-folder/entry.jpg"), Path("no-folder/entry.jpg")},
  };
  for (const Case& c : cases) {
    try {
      SaveEntryFile(picture, c.conforms ? Kept(ReadFileBytes(c.source)) : nullptr, c.source,
                    c.destination, 300);
      ADD_FAILURE() << "no error for " << c.destination;
    } catch (const KvError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(Bytes("entry.jpg"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(Bytes("source.jpg"), EncodeJpeg(picture, 80));
  EXPECT_EQ(Files(), (std::vector<std::string>{"entry.jpg", "source.jpg"}))
      << "no temporary file stays";
}

TEST_F(EntryWriterTest, PictureFittedToNothingNamesThePicture) {
  // 1 x 65500 under 1024 x 768: the width rounds to 0, which no encoder can write.
  try {
    CheckFitsWithinLimits(Path("thin.bmp"), 1, 65500, 1024, 768);
    ADD_FAILURE() << "fits";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()),
              "The picture \"" + Path("thin.bmp") +
                  "\": cannot be fitted within the limits of 1024 x 768 "
                  "pixels (it is 1 x 65500): its shape rounds one side to 0 pixels");
  }
  EXPECT_NO_THROW(CheckFitsWithinLimits(Path("p.bmp"), 3, 3000, 1024, 768));
  // Whatever path led to an empty picture, the save names the picture, not the entry.
  try {
    SaveEntryFile(Bitmap(0, 768), nullptr, Path("thin.bmp"), Path("entry.jpg"), 300);
    ADD_FAILURE() << "saved";
  } catch (const KvError& e) {
    EXPECT_EQ(std::string(e.what()), "The picture \"" + Path("thin.bmp") +
                                         "\": cannot be fitted within the limits: its shape "
                                         "rounds one side to 0 pixels");
  }
  EXPECT_TRUE(Files().empty());
}

TEST(EntryLines, ProgramTexts) {
  EXPECT_EQ(TrialLine("1234_07_Red_rose.jpg", 290, 90),
            "FILE \"1234_07_Red_rose.jpg\" SAVED 290 kb, q= 90");
  EXPECT_EQ(SavedLine("a b.jpg", 99), "FILE SAVED AS \"a b.jpg\" 99 kb");
  EXPECT_EQ(CopyLine("a.jpg"), "FILE COPIED TO \"a.jpg\"");
  EXPECT_EQ(OverwriteQuestion("1234_07_Red_rose"), "OK to overwrite file 1234_07_Red_rose.jpg?");
  EXPECT_EQ(ProposedEntryPath("/photos/club/IMG_1.bmp", "1234_07_Red_rose"),
            "/photos/club/1234_07_Red_rose.jpg");
  EXPECT_EQ(ProposedEntryPath("IMG_1.bmp", "x"), "x.jpg");
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

bool HasMarker(const std::vector<uint8_t>& bytes, uint8_t marker) {
  for (size_t i = 0; i + 1 < bytes.size(); ++i)
    if (bytes[i] == 0xFF && bytes[i + 1] == marker) return true;
  return false;
}

TEST_F(EntryWriterTest, BestQualityKeepsTheFinestBaselineFileWithinTheLimit) {
  const Bitmap picture = PhotoLike(640, 480, 1);
  const int kb90 = int(KbOfBytes(int64_t(EncodeJpeg(picture, 90).size())));
  for (int limit : {kb90 / 3, kb90, kb90 * 3 / 2}) {
    SCOPED_TRACE("limit " + std::to_string(limit));
    const EntryFileResult plain =
        SaveEntryFile(picture, nullptr, Path("photo.jpg"), Path("plain.jpg"), limit);
    const EntryFileResult r =
        SaveEntryFile(picture, nullptr, Path("photo.jpg"), Path("entry.jpg"), limit, true);
    EXPECT_TRUE(r.conforms);
    EXPECT_TRUE(r.overLimitMessage.empty());
    const std::vector<uint8_t> file = Bytes("entry.jpg");
    EXPECT_LE(int64_t(file.size()), int64_t(limit) * 1024);
    EXPECT_EQ(KbOfBytes(int64_t(file.size())), r.kb);
    EXPECT_TRUE(DecodeAll(file).ok);
    EXPECT_TRUE(HasMarker(file, 0xC0)) << "baseline";
    EXPECT_FALSE(HasMarker(file, 0xC2)) << "not progressive";
    EXPECT_GE(r.quality, plain.quality) << "optimised tables buy quality";
    if (r.quality < 100) {
      const bool full = r.logLines.back().find(", 4:4:4, ") != std::string::npos;
      const auto next = EncodeJpegTuned(ForwardDct(picture, full),
                                        BestEncoding({TableScaleOfQuality(r.quality + 1), full}));
      EXPECT_GT(int64_t(next.size()), int64_t(limit) * 1024) << "the next quality does not fit";
    }
    ASSERT_EQ(int(r.logLines.size()), r.encodings + 1);
    for (int k = 0; k < r.encodings; ++k)
      EXPECT_EQ(r.logLines[size_t(k)].rfind("FILE \"entry.jpg\" SAVED ", 0), 0u);
    EXPECT_EQ(r.logLines.back().rfind("BEST QUALITY q= " + std::to_string(r.quality), 0), 0u)
        << r.logLines.back();
    EXPECT_NE(r.logLines.back().find(" kb unused of " + std::to_string(limit) + " kb"),
              std::string::npos);
    EXPECT_EQ(r.statusLine, SavedLine("entry.jpg", r.kb));
  }
}

Bitmap Greyed(const Bitmap& colour) {
  Bitmap grey(colour.Width(), colour.Height());
  for (int y = 0; y < colour.Height(); ++y) {
    const uint8_t* in = colour.Data() + size_t(y) * size_t(colour.BytesPerLine());
    uint8_t* out = grey.Data() + size_t(y) * size_t(grey.BytesPerLine());
    for (int x = 0; x < colour.Width() * 3; x += 3) out[x] = out[x + 1] = out[x + 2] = in[x + 1];
  }
  return grey;
}

// Whatever the picture and the limit, best quality's file is within the limit, or (when even
// the coarsest is not) no file is written; and it is the one the summary line describes.
TEST_F(EntryWriterTest, BestQualityNeverGoesOverTheLimit) {
  struct Picture {
    const char* name;
    Bitmap bitmap;
  } pictures[] = {
      {"photo-like", PhotoLike(300, 200, 3)},
      {"noise", PhotoLike(160, 120, 4, 256)},
      {"grey", Greyed(PhotoLike(300, 200, 5))},
      {"one pixel", PhotoLike(1, 1, 6)},
  };
  for (const Picture& p : pictures)
    for (int limit : {1, 2, 5, 9, 17, 33, 64}) {
      SCOPED_TRACE(std::string(p.name) + ", " + std::to_string(limit) + " kb");
      const std::string path = Path("entry.jpg");
      fs::remove(path);
      std::vector<uint8_t> written;
      const BestSearchResult r = SaveBestWithinSizeLimit(p.bitmap, limit, path, "entry.jpg",
                                                         nullptr, {}, WriteMode::Replace, &written);
      if (r.overLimit) {
        EXPECT_FALSE(fs::exists(path));
        EXPECT_GT(r.smallestBytes, int64_t(limit) * 1024);
        continue;
      }
      const std::vector<uint8_t> file = Bytes("entry.jpg");
      EXPECT_LE(int64_t(file.size()), int64_t(limit) * 1024);
      EXPECT_EQ(int64_t(file.size()), r.bytes);
      EXPECT_TRUE(file == written);
      EXPECT_TRUE(DecodeAll(file).ok);
      EXPECT_TRUE(HasMarker(file, 0xC0) && !HasMarker(file, 0xC2)) << "baseline, sequential";
    }
}

// The error that chooses between 4:4:4 and 4:2:0: larger for coarser tables, the same however many
// threads share it, and a file that does not decode is an error, not a size.
TEST(BestError, GrowsWithCoarserTablesAndIsTheSameInParts) {
  const Bitmap picture = PhotoLike(120, 77, 8);
  uint64_t finer = 0;
  for (int scale : {5, 40, 200}) {
    SCOPED_TRACE(scale);
    const std::vector<uint8_t> file =
        EncodeJpegTuned(ForwardDct(picture, false), BestEncoding({scale, false}));
    const uint64_t error = SquaredError(picture, file);
    EXPECT_GT(error, finer);
    for (int parts : {2, 3, 7, 500}) EXPECT_EQ(SquaredError(picture, file, parts), error) << parts;
    finer = error;
  }
  std::vector<uint8_t> damaged =
      EncodeJpegTuned(ForwardDct(picture, false), BestEncoding({40, false}));
  damaged.resize(damaged.size() / 2);
  EXPECT_THROW(SquaredError(picture, damaged, 3), KvError);
}

// A picture whose colour channels are equal everywhere is a greyscale file in best quality, and
// a colour one otherwise; the default mode keeps libjpeg's three components for both.
TEST_F(EntryWriterTest, GreyPictureIsAGreyscaleEntryInBestQuality) {
  const Bitmap colour = PhotoLike(400, 300, 7);
  const Bitmap grey = Greyed(colour);
  Bitmap almostGrey = CopyBitmap24(grey);
  almostGrey.Data()[size_t(150) * size_t(almostGrey.BytesPerLine()) + 3 * 200 + 2] ^= 1;
  struct Case {
    const char* name;
    const Bitmap& picture;
    bool best;
    int components;
    const char* sampling;  // in the summary line
  } cases[] = {
      {"grey, best", grey, true, 1, ", greyscale, "},
      {"one pixel not grey, best", almostGrey, true, 3, ", 4:"},
      {"colour, best", colour, true, 3, ", 4:"},
      {"grey, default", grey, false, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    std::string summary;
    if (c.best) {
      const BestSearchResult r =
          SaveBestWithinSizeLimit(c.picture, 20, Path("entry.jpg"), "entry.jpg", nullptr);
      summary = BestSummaryLine(r, 20);
    } else {
      SaveWithinSizeLimit(c.picture, 20, Path("entry.jpg"), "entry.jpg", nullptr);
    }
    const std::vector<uint8_t> file = Bytes("entry.jpg");
    ASSERT_LE(int64_t(file.size()), 20 * 1024);
    const Decoded d = DecodeAll(file);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.components, c.components);
    if (c.sampling) {
      EXPECT_NE(summary.find(c.sampling), std::string::npos) << summary;
    }
  }
}

// An embedded sRGB profile is an RGB profile: a greyscale best entry goes without it (decoders
// refuse it on one component) and its log does not claim it; a colour entry keeps it.
TEST_F(EntryWriterTest, GreyscaleBestEntryCarriesNoRgbProfile) {
  const EntryMarkers markers = MarkersForEntry(SourceMetadata{}, MetadataRule::Keep, true, 1, 1);
  const Bitmap colour = PhotoLike(300, 200, 5);
  struct Case {
    const char* name;
    Bitmap picture;
    bool profile;
  } cases[] = {{"grey", Greyed(colour), false}, {"colour", CopyBitmap24(colour), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntryFileResult r =
        SaveEntryFile(c.picture, nullptr, Path("photo.jpg"), Path("entry.jpg"), 40, markers,
                      WriteMode::Replace, true);
    ASSERT_TRUE(r.written);
    const std::vector<uint8_t> file = Bytes("entry.jpg");
    const std::string text(file.begin(), file.end());
    EXPECT_EQ(text.find("ICC_PROFILE") != std::string::npos, c.profile);
    EXPECT_EQ(std::count(r.logLines.begin(), r.logLines.end(), ProfileEmbeddedNote),
              int(c.profile));
    EXPECT_TRUE(DecodeAll(file).ok);
  }
}

}  // namespace
}  // namespace kv
