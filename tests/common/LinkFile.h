// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Shell link files as the Windows shell writes them for a shortcut to a local file: the 76-byte
// header, a target ID list of a chosen size, then link information holding the local base path.
#include <cstdint>
#include <string>
#include <vector>

namespace kv::test {

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// idListSize bytes of ID list (item IDs ending in a zero terminator), link information whose
// LocalBasePathOffset points past a volume ID, the target ended by NUL, then an empty common path
// suffix and the four zero bytes that end the extra data.
inline std::vector<uint8_t> ShellLinkBytes(const std::string& target, uint16_t idListSize) {
  std::vector<uint8_t> b(76, 0);
  Put32(b, 0, 0x4C);  // HeaderSize
  const uint8_t clsid[16] = {0x01, 0x14, 0x02, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
  std::copy(clsid, clsid + 16, b.begin() + 4);
  Put32(b, 20, 0x1 | 0x2);  // HasLinkTargetIDList | HasLinkInfo
  Put32(b, 24, 0x20);       // FILE_ATTRIBUTE_ARCHIVE
  b.resize(78);
  Put16(b, 76, idListSize);
  for (uint16_t i = 0; i < idListSize; ++i) b.push_back(uint8_t(0x31 + i % 7));
  if (idListSize >= 2) b[b.size() - 1] = b[b.size() - 2] = 0;  // TerminalID
  const size_t info = b.size();
  const uint32_t headerSize = 0x1C, volumeSize = 0x11;
  const uint32_t basePathOffset = headerSize + volumeSize;
  const uint32_t suffixOffset = basePathOffset + uint32_t(target.size()) + 1;
  const uint32_t infoSize = suffixOffset + 1;
  b.resize(info + infoSize, 0);
  Put32(b, info + 0, infoSize);
  Put32(b, info + 4, headerSize);
  Put32(b, info + 8, 0x1);  // VolumeIDAndLocalBasePath
  Put32(b, info + 12, headerSize);
  Put32(b, info + 16, basePathOffset);
  Put32(b, info + 20, 0);
  Put32(b, info + 24, suffixOffset);
  Put32(b, info + headerSize, volumeSize);
  Put32(b, info + headerSize + 4, 3);  // DRIVE_FIXED
  Put32(b, info + headerSize + 8, 0x1234ABCD);
  Put32(b, info + headerSize + 12, 0x10);
  std::copy(target.begin(), target.end(), b.begin() + info + basePathOffset);
  b.insert(b.end(), {0, 0, 0, 0});
  return b;
}

}  // namespace kv::test
