#include "config/SettingsValues.h"

#include "config/TextRoutines.h"

namespace kv {

std::string LimitsLine(const WorkState& s) {
  std::string line;
  if (!s.MemberId.empty() && s.MemberId != "*") line = "Member " + s.MemberId + ", ";
  return line + "width limit = " + std::to_string(s.WidthLimit) +
         " pixels, height limit = " + std::to_string(s.HeightLimit) +
         " pixels, file size limit = " + std::to_string(s.SizeLimit) + " kb";
}

int LimitFromText(const std::string& text) {
  if (!IsAllDigits(text)) return 0;
  return ParseInt32(text).value_or(0);
}

void ApplySettingsEntries(WorkState& state, const std::string& memberText,
                          const std::string& widthText, const std::string& heightText,
                          const std::string& sizeText, bool dontShowTicked) {
  if (!state.MemberLabel.empty()) state.MemberId = Trim(memberText);
  state.WidthLimit = LimitFromText(widthText);
  state.HeightLimit = LimitFromText(heightText);
  state.SizeLimit = LimitFromText(sizeText);
  state.ShowSetupPage = !dontShowTicked;
}

void ApplySettingsEntries(WorkState& state, const std::string& memberText,
                          const std::string& widthText, const std::string& heightText,
                          const std::string& sizeText, bool dontShowTicked, bool bestTicked) {
  ApplySettingsEntries(state, memberText, widthText, heightText, sizeText, dontShowTicked);
  state.BestQuality = bestTicked;
}

std::vector<std::string> MissingSettingsMessages(const WorkState& s) {
  std::vector<std::string> messages;
  if (s.MemberId.empty()) messages.push_back("invalid member id");
  if (s.WidthLimit == 0) messages.push_back("invalid width limit");
  if (s.HeightLimit == 0) messages.push_back("invalid height limit");
  if (s.SizeLimit == 0) messages.push_back("invalid size limit");
  return messages;
}

}  // namespace kv
