#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "platform/Error.h"

namespace fs = std::filesystem;

namespace kv {

namespace {
fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

std::string ErrnoText(int err) { return std::strerror(err); }

std::string TempNameBeside(const std::string& path) {
  static std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%08llx.tmp", (unsigned long long)(rng() & 0xffffffffu));
  return FolderPart(path) + "." + FileNamePart(path) + suffix;
}
}  // namespace

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  auto st = fs::status(PathOf(path), ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

int64_t FileSizeBytes(const std::string& path) {
  if (!FileExists(path)) return -1;
  std::error_code ec;
  auto size = fs::file_size(PathOf(path), ec);
  return ec ? -1 : int64_t(size);
}

int64_t FileSizeKb(const std::string& path) {
  int64_t bytes = FileSizeBytes(path);
  return bytes < 0 ? -1 : KbOfBytes(bytes);
}

bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  bool same = fs::equivalent(PathOf(a), PathOf(b), ec);
  return !ec && same;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw KvError(FileMessage(path, ErrnoText(errno)));
  std::vector<uint8_t> bytes;
  // Sized once from the file's length; a file that grows meanwhile is still read to its end.
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) bytes.reserve(size_t(size));
    std::fseek(f, 0, SEEK_SET);
  }
  uint8_t buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  bool failed = std::ferror(f);
  int err = errno;
  std::fclose(f);
  if (failed) throw KvError(FileMessage(path, ErrnoText(err)));
  return bytes;
}

void WriteFileAtomic(const std::string& path, const void* data, size_t size) {
  const std::string temp = TempNameBeside(path);
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) throw KvError(FileMessage(path, ErrnoText(errno)));
  bool ok = std::fwrite(data, 1, size, f) == size;
  int err = errno;
  ok = (std::fflush(f) == 0) && ok;
  if (!ok && err == 0) err = errno;
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    if (err == 0) err = errno;
    std::remove(temp.c_str());
    throw KvError(FileMessage(path, ErrnoText(err ? err : EIO)));
  }
  std::error_code ec;
  fs::rename(PathOf(temp), PathOf(path), ec);
  if (ec) {
    std::remove(temp.c_str());
    throw KvError(FileMessage(path, ec.message()));
  }
}

void CopyFileReplace(const std::string& source, const std::string& destination) {
  if (SameFile(source, destination)) return;
  std::vector<uint8_t> bytes = ReadFileBytes(source);
  WriteFileAtomic(destination, bytes.data(), bytes.size());
}

bool IsValidUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned c = s[i];
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    if (len == 2 && c < 0xC2) return false;
    for (size_t k = 1; k < len; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    if (len == 3) {
      unsigned cp = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    }
    if (len == 4) {
      unsigned cp = ((c & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                    (s[i + 3] & 0x3F);
      if (cp < 0x10000 || cp > 0x10FFFF) return false;
    }
    i += len;
  }
  return true;
}

std::string Windows1252ToUtf8(const std::string& text) {
  // 0x80..0x9F differ from Latin-1; undefined codes map to themselves as C1 controls.
  static const char16_t k80[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  std::string out;
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    unsigned cp = (c >= 0x80 && c <= 0x9F) ? k80[c - 0x80] : c;
    if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x800) {
      out += char(0xC0 | (cp >> 6));
      out += char(0x80 | (cp & 0x3F));
    } else {
      out += char(0xE0 | (cp >> 12));
      out += char(0x80 | ((cp >> 6) & 0x3F));
      out += char(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFileBytes(path);
  std::string text(bytes.begin(), bytes.end());
  if (!IsValidUtf8(text)) text = Windows1252ToUtf8(text);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  WriteFileAtomic(path, text.data(), text.size());
}

std::string AppDataFolder() {
  std::string folder;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
    folder = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    folder = std::string(home) + "/.config";
  } else {
    return {};
  }
  std::error_code ec;
  fs::create_directories(PathOf(folder), ec);
  if (!fs::is_directory(PathOf(folder), ec)) return {};
  if (!IsSeparator(folder.back())) folder += '/';
  return folder;
}

LocalDate CurrentLocalDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &now);
#else
  localtime_r(&now, &tm);
#endif
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

std::string FileNamePart(const std::string& path) {
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return path.substr(i);
}

std::string FolderPart(const std::string& path) {
  return path.substr(0, path.size() - FileNamePart(path).size());
}

std::string ExtensionPart(const std::string& path) {
  std::string name = FileNamePart(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeExtension(const std::string& path, const std::string& extension) {
  return path.substr(0, path.size() - ExtensionPart(path).size()) + extension;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

}  // namespace kv
