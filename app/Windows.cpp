// SPDX-License-Identifier: GPL-3.0-or-later
#include "forms/Windows.h"

#include <QApplication>

#include "config/SettingsForm.h"
#include "dialogs/HelpPage.h"
#include "dialogs/RequestForm.h"
#include "display/FullScreen.h"
#include "forms/MainForm.h"

namespace kv {

Windows& App() {
  static Windows windows;
  return windows;
}

void CreateWindows() {
  Windows& w = App();
  w.MainForm = new TMainForm();
  w.LogForm = new TLogForm();
  w.RequestForm = new TRequestForm();
  w.SettingsForm = new TSettingsForm();
  w.FullScreen = new TFullScreen();
}

void DestroyWindows() {
  Windows& w = App();
  delete w.FullScreen;
  delete w.SettingsForm;
  delete w.RequestForm;
  delete w.LogForm;
  delete w.MainForm;
  w = Windows{};
}

}  // namespace kv
