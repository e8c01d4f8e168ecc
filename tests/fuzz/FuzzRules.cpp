// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any rules file must be read into the state, and the entry form built and an
// entry name composed from it, with nothing but a KvError for an unreadable file.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "config/RulesFile.h"
#include "platform/Error.h"
#include "saving/EntryDetails.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kv::WorkState state;
  state.RulesPath = kv::fuzz::AsFile(data, size, ".txt");
  state.TitleDefault = "rose";
  try {
    kv::ReadRulesFile(state);
  } catch (const kv::KvError&) {
    return 0;
  }
  if (!kv::EntryFormRefusal(state).empty()) return 0;
  const kv::EntryForm form = kv::BuildEntryForm(state);
  (void)kv::ComposeEntryName(state, kv::DefaultAnswers(form));
  return 0;
}
