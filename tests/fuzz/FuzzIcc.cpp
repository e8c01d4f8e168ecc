// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes through the colour profile reader. The first byte chooses the form:
// even, the rest is one profile; odd, the rest is a chain of APP2 markers, each a 2-byte length
// and its contents. The chain must join or give its problem; the profile must be judged, and a
// transform lcms2 accepts must convert a row of pixels, without a crash, leak or hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/ColourProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::vector<uint8_t> profile;
  if (data[0] & 1) {
    std::vector<std::vector<uint8_t>> markers;
    size_t at = 1;
    while (at + 2 <= size) {
      const size_t length = size_t(data[at]) << 8 | data[at + 1];
      at += 2;
      const size_t end = at + length < size ? at + length : size;
      markers.emplace_back(data + at, data + end);
      at = end;
    }
    profile = kv::JoinIccChunks(markers).profile;
  } else {
    profile.assign(data + 1, data + size);
  }
  const kv::IccInfo info = kv::InspectIccProfile(profile);
  if (!info.readable) return 0;
  using Input = kv::SrgbTransform::Input;
  const Input input = info.space == kv::IccSpace::kCmyk ? Input::kCmyk : Input::kBgr;
  if (auto t = kv::SrgbTransform::Create(profile, input)) {
    uint8_t in[64 * 4], out[64 * 3];
    for (size_t i = 0; i < sizeof in; ++i) in[i] = uint8_t(i * 37);
    t->Apply(in, out, 64);
  }
  return 0;
}
