#include "dialogs/HelpPage.h"

namespace kv {

TLogForm::TLogForm(QWidget* parent) : KvDialog(parent) {
  setWindowTitle("Help information");
  Memo1 = new QPlainTextEdit(this);
}

}  // namespace kv
