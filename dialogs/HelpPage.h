#pragma once
// The help page: one editable memo holding the program's description.
#include <QPlainTextEdit>

#include "platform/Widgets.h"

namespace kv {

class TLogForm : public KvDialog {
  Q_OBJECT
 public:
  explicit TLogForm(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1 = nullptr;

  // Nothing reads the memo back: edits only stay visible for the rest of the run.
  void Memo1Change() {}
};

// Height 540, centred over the main window, the normal pointer, then the page modally.
void ShowHelpPage();

}  // namespace kv
