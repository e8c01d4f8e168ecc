#include "app/Startup.h"

#include "app/MainForm.h"
#include "app/StepBar.h"

namespace kv {

void RunStartupConfiguration() {
  State().SettingsValid = State().ComputeSettingsValid();
  Step1BySettings();
}

void WriteUserDataOnClose() {}

void TMainForm::FormClose() { WriteUserDataOnClose(); }

}  // namespace kv
