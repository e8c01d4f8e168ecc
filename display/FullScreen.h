#pragma once
// The borderless full-screen view: the picture fitted to the screen ("Full") or one picture pixel
// per screen pixel ("Pixels"), closed with Escape.
#include "platform/ImageControl.h"
#include "platform/Widgets.h"

namespace kv {

class TFullScreen : public KvDialog {
  Q_OBJECT
 public:
  explicit TFullScreen(QWidget* parent = nullptr);
  ImageControl* Image1 = nullptr;
  // Covers the screen; the picture control gets the window's bounds.
  void PlaceOnScreen();
};

}  // namespace kv
