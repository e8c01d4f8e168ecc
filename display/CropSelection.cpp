#include "app/MainForm.h"

namespace kv {

void TMainForm::Image1MouseDown(const MouseEventInfo&) {}
void TMainForm::Image1MouseMove(const MouseEventInfo&) {}
void TMainForm::Image1MouseUp(const MouseEventInfo&) {}

}  // namespace kv
