/*
 * Places a window so that its client rectangle, with the frame's margins around it, lies within
 * the available screen area.
 */
#include "display/StartPlacement.h"

#include "display/DisplayGeometry.h"
#include "platform/Pointer.h"

namespace kv {

void PlaceOnScreen(QWidget* window, const Rect& client) {
  Rect available;
  AvailableScreenArea(available.left, available.top, available.right, available.bottom);
  const QRect frame = window->frameGeometry(), inner = window->geometry();
  FrameMargins margins;
  // Margins are measured only while the window is shown; otherwise FrameMargins keeps its
  // defaults.
  if (window->isVisible()) {
    margins.left = inner.left() - frame.left();
    margins.top = inner.top() - frame.top();
    margins.right = frame.right() - inner.right();
    margins.bottom = frame.bottom() - inner.bottom();
  }
  // The window's minimum size also goes to PlaceWithin.
  const Rect r = PlaceWithin(client, margins, available, window->minimumWidth(), window->minimumHeight());
  window->setGeometry(r.left, r.top, r.Width(), r.Height());
}

}  // namespace kv
