#include "app/MainForm.h"

namespace kv {

void TMainForm::ButtonKeyDown(int, bool, bool, bool) {}

}  // namespace kv
