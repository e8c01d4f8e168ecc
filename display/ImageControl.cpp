#include "display/ImageControl.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <cstring>

#include "platform/Modal.h"

namespace kv {

namespace {
MouseEventInfo InfoOf(const QMouseEvent* event) {
  MouseEventInfo info;
  switch (event->button()) {
    case Qt::LeftButton:
      info.button = MouseEventInfo::Button::Left;
      break;
    case Qt::RightButton:
      info.button = MouseEventInfo::Button::Right;
      break;
    case Qt::MiddleButton:
      info.button = MouseEventInfo::Button::Middle;
      break;
    default:
      break;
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

void ImageControl::SetSurfaceSize(int width, int height) {
  scale_ = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
  const int w = ToDevice(width), h = ToDevice(height);
  if (surface_.Width() == w && surface_.Height() == h) return;
  // Four bytes a pixel (blue, green, red, 255): the screen's own layout, so a repaint copies
  // instead of converting. The drawing routines write only the first three bytes.
  surface_ = Bitmap(w, h, 4);
  if (!surface_.Empty()) std::memset(surface_.Data(), 0xFF, size_t(surface_.BytesPerLine()) * h);
}

int ImageControl::ToDevice(int logical) const {
  return int(std::lround(logical * scale_));
}

Rect ImageControl::ToDevice(const Rect& r) const {
  return {ToDevice(r.left), ToDevice(r.top), ToDevice(r.right), ToDevice(r.bottom)};
}

QRect ImageControl::ToLogical(const Rect& r) const {
  // Widened outward so that every surface pixel of the rectangle is covered.
  const int left = int(std::floor(r.left / scale_)), top = int(std::floor(r.top / scale_));
  const int right = int(std::ceil(r.right / scale_)), bottom = int(std::ceil(r.bottom / scale_));
  return QRect(left, top, right - left, bottom - top);
}

void ImageControl::RepaintNow() {
  repaint();
}

void ImageControl::RepaintNow(const std::vector<Rect>& surfaceRects) {
  QRegion region;
  for (const Rect& r : surfaceRects)
    if (r.Width() > 0 && r.Height() > 0) region += ToLogical(r);
  if (!region.isEmpty()) repaint(region);
}

void ImageControl::UpdateLater(const Rect& surfaceRect) {
  update(ToLogical(surfaceRect));
}

void ImageControl::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (surface_.Empty()) {
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    return;
  }
  // Wraps the rows without a copy; only the parts asked for are painted.
  QImage image(surface_.Data(), surface_.Width(), surface_.Height(), surface_.BytesPerLine(),
               QImage::Format_RGB32);
  if (scale_ == 1.0) {
    for (const QRect& r : event->region()) painter.drawImage(r.topLeft(), image, r);
    return;
  }
  // Marked with the surface's ratio, the image is put on the screen one pixel to one.
  image.setDevicePixelRatio(scale_);
  for (const QRect& r : event->region())
    painter.drawImage(
        QPointF(r.topLeft()), image,
        QRectF(r.x() * scale_, r.y() * scale_, r.width() * scale_, r.height() * scale_));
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
