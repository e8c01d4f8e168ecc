#pragma once
// An image control: a widget showing a bitmap it owns (its drawing surface), which keeps what was
// drawn; the widget repaints from it. Mouse presses, moves and releases go to the handlers set.
// The surface is in device pixels (the widget's size times the screen's device pixel ratio), so a
// picture drawn on it one to one shows one screen pixel per picture pixel on a scaled screen;
// positions given to and by the handlers stay in the widget's logical pixels.
#include <QWidget>
#include <functional>
#include <vector>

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
  // Sizes the drawing surface for a logical width x height (contents lost); the device pixel
  // ratio is taken from the widget's screen at this moment.
  void SetSurfaceSize(int width, int height);
  // Surface pixels per logical pixel.
  double Scale() const { return scale_; }
  // A logical coordinate or rectangle on the surface.
  int ToDevice(int logical) const;
  Rect ToDevice(const Rect& logical) const;
  // Repaints at once instead of waiting for the event loop: everything, or only the surface
  // rectangles given.
  void RepaintNow();
  void RepaintNow(const std::vector<Rect>& surfaceRects);
  // Marks surface rectangles for the next repaint.
  void UpdateLater(const Rect& surfaceRect);

  std::function<void(const MouseEventInfo&)> OnMouseDown, OnMouseMove, OnMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QRect ToLogical(const Rect& surfaceRect) const;
  Bitmap surface_;
  double scale_ = 1.0;
};

}  // namespace kv
