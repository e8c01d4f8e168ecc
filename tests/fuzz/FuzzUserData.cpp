// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any user data file must be read into the state and written back as lines.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "config/UserDataFile.h"
#include "platform/Error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::WorkState state;
  state.UserDataPath = kv::fuzz::AsFile(data, size, ".txt");
  try {
    kv::ReadUserDataFile(state);
  } catch (const kv::KvError&) {
    return 0;
  }
  (void)kv::UserDataLines(state);
  return 0;
}
