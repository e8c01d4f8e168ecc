#include "display/ImageControl.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "platform/Modal.h"

namespace kv {

namespace {
MouseEventInfo InfoOf(const QMouseEvent* event) {
  MouseEventInfo info;
  switch (event->button()) {
    case Qt::LeftButton: info.button = MouseEventInfo::Button::Left; break;
    case Qt::RightButton: info.button = MouseEventInfo::Button::Right; break;
    case Qt::MiddleButton: info.button = MouseEventInfo::Button::Middle; break;
    default: break;
  }
  const auto mods = event->modifiers();
  info.shift = mods & Qt::ShiftModifier;
  info.ctrl = mods & Qt::ControlModifier;
  info.alt = mods & Qt::AltModifier;
  const QPoint p = event->position().toPoint();
  info.x = p.x();
  info.y = p.y();
  return info;
}
}  // namespace

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageControl::SetSurfaceSize(int width, int height) { surface_.SetSize(width, height); }

void ImageControl::RepaintNow() { repaint(); }

void ImageControl::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (surface_.Empty()) {
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    return;
  }
  // Wraps the blue-green-red rows without a copy.
  QImage image(surface_.Data(), surface_.Width(), surface_.Height(), surface_.BytesPerLine(),
               QImage::Format_BGR888);
  painter.drawImage(event->rect(), image, event->rect());
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) Guarded([&] { OnMouseDown(InfoOf(event)); });
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) Guarded([&] { OnMouseMove(InfoOf(event)); });
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) Guarded([&] { OnMouseUp(InfoOf(event)); });
}

}  // namespace kv
