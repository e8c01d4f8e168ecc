#include <QApplication>
#include <QTimer>

#include "forms/MainForm.h"
#include "forms/Windows.h"
#include "platform/CommandLine.h"

int main(int argc, char** argv) {
  kv::SetCommandLine(argc, argv);
  QApplication application(argc, argv);
  // No display name: the window system would append it to every caption.
  QApplication::setApplicationName("Kestrovane");
  kv::CreateWindows();
  kv::App().MainForm->show();
  // The first activation sets up the window; a window manager may never activate it, so ask too.
  QTimer::singleShot(0, kv::App().MainForm, [] { kv::Guarded([] { kv::App().MainForm->FormActivate(); }); });
  const int result = application.exec();
  kv::DestroyWindows();
  return result;
}
