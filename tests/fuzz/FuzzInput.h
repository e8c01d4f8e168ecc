// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the fuzz targets: the input as a file, for readers that take a path.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace kv::fuzz {

// Writes the bytes to one file of this process (replaced on every run) and returns its path.
inline std::string AsFile(const uint8_t* data, size_t size, const char* extension) {
  static const std::string path =
      "/tmp/kv-fuzz-" + std::to_string(::getpid()) + std::string(extension);
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

}  // namespace kv::fuzz
