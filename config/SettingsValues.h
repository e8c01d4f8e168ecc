#pragma once
// What the settings page computes without a window: the limits line of the status bar, a limit
// from its edit text, the answer applied to the state, and the messages for missing settings.
#include <string>
#include <vector>

#include "core/WorkState.h"

namespace kv {

// "Member 1234, width limit = 1024 pixels, height limit = 768 pixels, file size limit = 300 kb";
// the member part only when MemberId is neither empty nor "*".
std::string LimitsLine(const WorkState& state);

// The limit typed in an edit: digits only, within 32-bit range; anything else (blanks, signs, an
// empty text, too many digits) gives 0.
int LimitFromText(const std::string& text);

// The page closed with "enter": the member (only when the rules ask for one) trimmed, the limits by
// LimitFromText, ShowSetupPage from the check box. SettingsValid is left to the caller, which
// recomputes it however the page was closed.
void ApplySettingsEntries(WorkState& state, const std::string& memberText,
                          const std::string& widthText, const std::string& heightText,
                          const std::string& sizeText, bool dontShowTicked);
// The same, with the "Best quality" box.
void ApplySettingsEntries(WorkState& state, const std::string& memberText,
                          const std::string& widthText, const std::string& heightText,
                          const std::string& sizeText, bool dontShowTicked, bool bestTicked);

// One message per missing item, in order: "invalid member id", "invalid width limit",
// "invalid height limit", "invalid size limit". Tests for empty and 0 only, so a negative limit
// from a file makes the settings incomplete without a message.
std::vector<std::string> MissingSettingsMessages(const WorkState& state);

}  // namespace kv
