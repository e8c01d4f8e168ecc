#pragma once
// The settings page: member identification, the three limits and the start-up choice.
#include "platform/Widgets.h"

namespace kv {

class TSettingsForm : public KvDialog {
  Q_OBJECT
 public:
  explicit TSettingsForm(QWidget* parent = nullptr);
};

}  // namespace kv
