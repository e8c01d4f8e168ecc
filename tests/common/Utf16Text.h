// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A text as a Windows editor saves it as "Unicode": UTF-16 code units, little or big endian, after
// the byte-order mark unless told otherwise.
#include <string>

namespace kv::test {

inline std::string Utf16Bytes(const std::u16string& text, bool bigEndian, bool mark = true) {
  std::string bytes;
  auto put = [&](char16_t unit) {
    const char hi = char(unit >> 8), lo = char(unit & 0xFF);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  };
  if (mark) put(0xFEFF);
  for (char16_t unit : text) put(unit);
  return bytes;
}

// ASCII text in UTF-16, for files whose content is plain.
inline std::string Utf16Bytes(const std::string& ascii, bool bigEndian, bool mark = true) {
  return Utf16Bytes(std::u16string(ascii.begin(), ascii.end()), bigEndian, mark);
}

}  // namespace kv::test
