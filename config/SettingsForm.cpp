#include "config/SettingsForm.h"

namespace kv {

TSettingsForm::TSettingsForm(QWidget* parent) : KvDialog(parent) {}

void ShowSettingsPage(const std::string&) {}
void ShowLimits() {}

}  // namespace kv
