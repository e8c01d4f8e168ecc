// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Damaged copies of small photographs of every coding the decoder reads, as damage comes to real
// files: cut short (with or without an end marker after the cut), bytes of the coded data changed,
// scans missing, a height field altered, stray or padding bytes before the end marker. Some of them
// (zero or 0xFF padding, a progressive file ending after a whole scan) are still sound pictures.
#include <string>
#include <vector>

#include "PictureMakers.h"

namespace kv::test {

struct DamagedJpeg {
  std::string name;
  Bytes file;
};

// A few hundred files, the same every time.
std::vector<DamagedJpeg> DamagedJpegCorpus();

// Where each scan lies: from its SOS marker to the end of its coded data.
struct ScanSpan {
  size_t begin, end;
};
std::vector<ScanSpan> ScanSpans(const Bytes& jpeg);

}  // namespace kv::test
