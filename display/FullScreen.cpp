/*
 * A frameless dialog whose image control PlaceOnScreen stretches over the whole screen;
 * OpenFullScreen sets its caption, resets the pointer and shows it modally.
 */
#include "display/FullScreen.h"

#include "app/Windows.h"

#include "platform/Modal.h"
#include "platform/Pointer.h"

namespace kv {

TFullScreen::TFullScreen(QWidget* parent) : KvDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  Image1 = new ImageControl(this);
}

void TFullScreen::PlaceOnScreen() {
  setGeometry(0, 0, ScreenWidth(), ScreenHeight());
  Image1->setGeometry(0, 0, ScreenWidth(), ScreenHeight());
}

void OpenFullScreen(const std::string& caption) {
  TFullScreen& view = *App().FullScreen;
  view.setWindowTitle(Q(caption));
  SetPointer(PointerShape::Default);
  ShowModal(view);
}

}  // namespace kv
