#pragma once
// An image control: a widget showing a bitmap it owns (its drawing surface), which keeps what was
// drawn; the widget repaints from it. Mouse presses, moves and releases go to the handlers set.
#include <QWidget>
#include <functional>

#include "imaging/Raster.h"

namespace kv {

struct MouseEventInfo {
  enum class Button { None, Left, Right, Middle } button = Button::None;
  bool shift = false, ctrl = false, alt = false;
  int x = 0, y = 0;
};

class ImageControl : public QWidget {
  Q_OBJECT
 public:
  explicit ImageControl(QWidget* parent = nullptr);

  Bitmap& Surface() { return surface_; }
  // Sizes the drawing surface (contents lost).
  void SetSurfaceSize(int width, int height);
  // Repaints at once instead of waiting for the event loop.
  void RepaintNow();

  std::function<void(const MouseEventInfo&)> OnMouseDown, OnMouseMove, OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  Bitmap surface_;
};

}  // namespace kv
