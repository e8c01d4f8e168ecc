#pragma once
// The process command line as one text: every argument in double quotes, so any path survives
// the start-up tokenizer.
#include <string>

namespace kv {
void SetCommandLine(int argc, char** argv);
const std::string& CommandLine();
std::string QuoteArguments(int argc, const char* const* argv);
}  // namespace kv
