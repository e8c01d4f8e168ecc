#include "platform/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TestFolder.h"
#include "platform/Error.h"

namespace kv {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::FreshTestFolder("kv-files");
  }
  void TearDown() override {
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::filesystem::path dir_;
};

TEST_F(FilesTest, SizeInKilobytesRoundsUp) {
  struct Case {
    size_t bytes;
    int64_t kb;
  } cases[] = {{0, 0}, {1, 1}, {1024, 1}, {1025, 2}, {4096, 4}};
  for (auto c : cases) {
    Write("f.bin", std::string(c.bytes, 'x'));
    EXPECT_EQ(FileSizeKb(Path("f.bin")), c.kb) << c.bytes;
  }
  EXPECT_EQ(FileSizeKb(Path("missing.bin")), -1);
  EXPECT_EQ(FileSizeKb(dir_.string()), -1) << "a folder is not a file";
}

TEST_F(FilesTest, TextLinesWithAnyLineEnd) {
  Write("t.txt", "one\r\ntwo\nthree\rfour");
  EXPECT_EQ(ReadTextLines(Path("t.txt")), (std::vector<std::string>{"one", "two", "three", "four"}));
  Write("e.txt", "a\r\n\r\nb\r\n");
  EXPECT_EQ(ReadTextLines(Path("e.txt")), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(FilesTest, NonUtf8TextIsReadAsWindows1252) {
  Write("w.txt", "caf\xE9 \x80\n");
  EXPECT_EQ(ReadTextLines(Path("w.txt"))[0], "caf\xC3\xA9 \xE2\x82\xAC");
  Write("u.txt", "caf\xC3\xA9\n");
  EXPECT_EQ(ReadTextLines(Path("u.txt"))[0], "caf\xC3\xA9");
}

TEST_F(FilesTest, WrittenLinesEndInCrLf) {
  WriteTextLines(Path("o.txt"), {"a", "", "b"});
  auto bytes = ReadFileBytes(Path("o.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "a\r\n\r\nb\r\n");
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  Write("keep.txt", "old");
  ::chmod(dir_.c_str(), 0500);
  EXPECT_THROW(WriteTextLines(Path("keep.txt"), {"new"}), KvError);
  ::chmod(dir_.c_str(), 0700);
  auto bytes = ReadFileBytes(Path("keep.txt"));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old");
}

TEST_F(FilesTest, WriteIntoMissingFolderNamesTheFile) {
  try {
    WriteTextLines(Path("no/such/x.txt"), {"a"});
    FAIL();
  } catch (const KvError& e) {
    EXPECT_NE(std::string(e.what()).find("x.txt"), std::string::npos);
  }
}

TEST_F(FilesTest, CopyReplacesAndCopyOntoItselfKeepsTheFile) {
  Write("a.jpg", "AAAA");
  Write("b.jpg", "bb");
  CopyFileReplace(Path("a.jpg"), Path("b.jpg"));
  EXPECT_EQ(FileSizeBytes(Path("b.jpg")), 4);
  CopyFileReplace(Path("a.jpg"), Path("a.jpg"));
  EXPECT_EQ(FileSizeBytes(Path("a.jpg")), 4);
  EXPECT_THROW(CopyFileReplace(Path("gone.jpg"), Path("c.jpg")), KvError);
  EXPECT_FALSE(FileExists(Path("c.jpg")));
}

TEST(PathParts, Pieces) {
  EXPECT_EQ(FileNamePart("/a/b/rose.JPG"), "rose.JPG");
  EXPECT_EQ(FolderPart("/a/b/rose.JPG"), "/a/b/");
  EXPECT_EQ(ExtensionPart("/a/b.c/rose"), "");
  EXPECT_EQ(ExtensionPart("/a/b/rose.tar.Jpg"), ".Jpg");
  EXPECT_EQ(ChangeExtension("/opt/kv/kestrovane", ".txt"), "/opt/kv/kestrovane.txt");
  EXPECT_EQ(ChangeExtension("C.exe", ".txt"), "C.txt");
  EXPECT_EQ(LowerAscii("AbZ\xC3\x89"), "abz\xC3\x89");
}

TEST(AppData, FollowsXdgConfigHome) {
  auto dir = std::filesystem::temp_directory_path() / ("kv-xdg-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ::setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  EXPECT_EQ(AppDataFolder(), (dir / "cfg").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "cfg"));
  ::unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kv
