#pragma once
// The borderless full-screen view: the picture fitted to the screen ("Full") or one picture pixel
// per screen pixel ("Pixels"), closed with Escape.
#include <string>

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

// Sets the view's caption ("Full" or "Pixels"), resets the pointer and shows the view modally.
// The caller has checked that the working picture is not empty.
void OpenFullScreen(const std::string& caption);

}  // namespace kv
