#include "platform/CommandLine.h"

namespace kv {

namespace {
std::string& Stored() {
  static std::string text;
  return text;
}
}  // namespace

std::string QuoteArguments(int argc, const char* const* argv) {
  std::string text;
  for (int i = 0; i < argc; ++i) {
    if (i) text += ' ';
    text += '"';
    text += argv[i];
    text += '"';
  }
  return text;
}

void SetCommandLine(int argc, char** argv) { Stored() = QuoteArguments(argc, argv); }
const std::string& CommandLine() { return Stored(); }

}  // namespace kv
