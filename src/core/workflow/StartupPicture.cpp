// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/StartupPicture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "config/TextRoutines.h"
#include "platform/Error.h"
#include "platform/Files.h"

namespace kv {

namespace {
// Reads up to count bytes at offset into buffer; returns how many arrived (0 past the end).
size_t ReadAt(std::FILE* file, long offset, unsigned char* buffer, size_t count) {
  if (std::fseek(file, offset, SEEK_SET) != 0) return 0;
  return std::fread(buffer, 1, count, file);
}
std::string FollowLink(const std::string& path) {
  if (path.size() >= 4 && LowerAscii(path.substr(path.size() - 4)) == ".lnk")
    return ReadLinkTarget(path);
  return path;
}

}  // namespace

std::string ReadLinkTarget(const std::string& path) {
  std::string reason;
  FilePtr file(OpenFileForReading(path, reason));
  if (!file) throw KvError("Cannot read shortcut file " + FileMessage(path, reason));
  unsigned char buffer[256];
  std::memset(buffer, 65, sizeof buffer);
  ReadAt(file.get(), 76, buffer, 2);
  const long n = buffer[0] + 256 * buffer[1];
  const long l = n + 78;
  ReadAt(file.get(), l + 16, buffer, 2);
  const long m = buffer[0] + 256 * buffer[1];
  const size_t c = ReadAt(file.get(), l + m, buffer, sizeof buffer);
  const void* nul = std::memchr(buffer, 0, c);
  const size_t length = nul ? static_cast<const unsigned char*>(nul) - buffer : c;
  return std::string(reinterpret_cast<const char*>(buffer), length);
}

std::string GetStartupPicture(std::string& cmd) {
  const std::string w = cmd + " ";
  std::string token;
  if (w[0] == '"') {
    const size_t q = w.find("\" ");  // 0-based; the text's 1-based position is q + 1
    if (q != std::string::npos && q + 1 >= 3) token = w.substr(1, q - 1);
    cmd = token.size() + 2 < cmd.size() ? cmd.substr(token.size() + 2) : std::string();
  } else {
    token = w.substr(0, w.find(' '));
    cmd = token.size() < cmd.size() ? cmd.substr(token.size()) : std::string();
  }
  cmd = Trim(cmd);
  token = Trim(token);
  return FollowLink(token);
}

std::string LocalPathOfArgument(const std::string& argument) {
  const std::string scheme = "file://";
  if (LowerAscii(argument.substr(0, scheme.size())) != scheme) return argument;
  const size_t slash = argument.find('/', scheme.size());
  if (slash == std::string::npos) return argument;
  const std::string host = LowerAscii(argument.substr(scheme.size(), slash - scheme.size()));
  if (!host.empty() && host != "localhost") return argument;
  return PercentDecoded(argument.substr(slash));
}

std::string StartupPictureFrom(const std::vector<std::string>& arguments, std::string commandLine) {
  if (arguments.empty()) {
    GetStartupPicture(commandLine);  // the program's own path
    return GetStartupPicture(commandLine);
  }
  return arguments.size() < 2 ? std::string() : FollowLink(LocalPathOfArgument(arguments[1]));
}

}  // namespace kv
