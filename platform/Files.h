#pragma once
// File, folder, date and text-file services the core needs, in plain C++ (no Qt).
// Paths and texts are UTF-8 byte strings.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace kv {

// Closes a C file when its owner goes.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A file (not a folder) exists at the path.
bool FileExists(const std::string& path);
// Size in bytes, -1 when no such file.
int64_t FileSizeBytes(const std::string& path);
// Size in kilobytes rounded up: (bytes + 1023) / 1024; -1 when no such file.
int64_t FileSizeKb(const std::string& path);
// Bytes to kilobytes as FileSizeKb counts them.
inline int64_t KbOfBytes(int64_t bytes) { return (bytes + 1023) / 1024; }
// Both paths name the same file on disk (not compared as text).
bool SameFile(const std::string& a, const std::string& b);

// Reads a whole file; throws KvError naming the file and the reason.
std::vector<uint8_t> ReadFileBytes(const std::string& path);
// Writes to a temporary file in the target's folder, then renames it over the target, so the old
// file stays intact when writing fails. Throws KvError naming the file and the reason.
void WriteFileAtomic(const std::string& path, const void* data, size_t size);
// Copies byte for byte, replacing the destination through a temporary file beside it. Copying a
// file onto itself writes nothing. Throws KvError.
void CopyFileReplace(const std::string& source, const std::string& destination);

// Lines of a text file, ended by CR LF, LF or CR. A file that is not valid UTF-8 is taken as
// Windows-1252 and converted to UTF-8. Throws KvError when the file cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);
// Each line followed by CR LF, written atomically (see WriteFileAtomic).
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);
// Text conversion used by ReadTextLines.
bool IsValidUtf8(const std::string& text);
std::string Windows1252ToUtf8(const std::string& text);

// The user's application-data folder with a trailing separator, created when missing:
// $XDG_CONFIG_HOME, else $HOME/.config. Empty when no folder can be named or made.
std::string AppDataFolder();

struct LocalDate {
  int year = 0, month = 0, day = 0;
};
LocalDate CurrentLocalDate();

// Path pieces, on '/' (and '\\' on Windows).
std::string FileNamePart(const std::string& path);
std::string FolderPart(const std::string& path);  // with its trailing separator, or empty
std::string ExtensionPart(const std::string& path);  // with its dot, or empty
std::string ChangeExtension(const std::string& path, const std::string& extension);
// Lowers only A to Z.
std::string LowerAscii(std::string text);
std::string UpperAscii(std::string text);

}  // namespace kv
