#pragma once
// The settings page: member identification, the three limits and the start-up choice.
#include <string>

#include "platform/Widgets.h"

namespace kv {

class TSettingsForm : public KvDialog {
  Q_OBJECT
 public:
  explicit TSettingsForm(QWidget* parent = nullptr);
};

// Shows the settings page modally ("banner" at start-up, any other mode the dialog look) and
// applies the answer; recomputes SettingsValid and reports each missing item.
void ShowSettingsPage(const std::string& mode);
// Member identification and limits in the main window's status bar.
void ShowLimits();

}  // namespace kv
