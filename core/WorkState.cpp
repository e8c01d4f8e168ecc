#include "core/WorkState.h"

#include "platform/Files.h"

namespace kv {

void WorkState::SetDateDefaults(const LocalDate& today) {
  DateStamp = std::to_string(today.day) + "/" + std::to_string(today.month) + "/" +
              std::to_string(today.year);
  EntryMonth = uint16_t(today.month + 1);
  EntryYear = uint16_t(today.year);
  if (EntryMonth > 12) {
    EntryMonth = 1;
    EntryYear = uint16_t(today.year + 1);
  }
  TodayDay = uint16_t(today.day);
  DefaultMonthText = MonthNames[EntryMonth - 1];
  DefaultYearText = std::to_string(EntryYear);
}

std::string LoadLine(const std::string& name, long long kb, int width, int height, bool within) {
  return "FILE \"" + name + "\" LOADED " + std::to_string(kb) + " kb (" + std::to_string(width) +
         "x" + std::to_string(height) + ")" + (within ? " WITHIN" : " EXCEEDS") + " SIZE LIMITS";
}

}  // namespace kv
