#include "dialogs/HelpPage.h"

#include "app/Windows.h"
#include "platform/Modal.h"
#include "platform/Pointer.h"

namespace kv {

TLogForm::TLogForm(QWidget* parent) : KvDialog(parent) {
  setWindowTitle("Help information");
  Memo1 = new QPlainTextEdit(this);
}

void ShowHelpPage() {
  TLogForm* page = App().LogForm;
  page->resize(page->width(), 540);
  SetPointer(PointerShape::Default);
  ShowModal(*page);
}

}  // namespace kv
