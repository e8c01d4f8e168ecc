#include "display/FullScreen.h"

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

}  // namespace kv
