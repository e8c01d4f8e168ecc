#include "config/SettingsForm.h"

namespace kv {

TSettingsForm::TSettingsForm(QWidget* parent) : KvDialog(parent) {}

}  // namespace kv
