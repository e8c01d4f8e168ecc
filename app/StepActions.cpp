#include "app/MainForm.h"

namespace kv {

void TMainForm::Button1Click() {}
void TMainForm::Button2Click() {}
void TMainForm::Button3Click() {}

}  // namespace kv
