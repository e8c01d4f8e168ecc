// The crop selection under the mouse in step 3: dragging out a new rectangle, adjusting it by a
// side or moving it whole, the dotted rubber band and the pointer shapes.
#include "display/CropSelection.h"

#include "forms/MainForm.h"
#include "display/FittedDisplay.h"
#include "imaging/Canvas.h"
#include "platform/Pointer.h"

namespace kv {

namespace {

using Button = MouseEventInfo::Button;

bool SelectionActive() { return State().Step == 3 && State().WorkBitmap && !State().WorkBitmap->Empty(); }

Corners StoredCorners() {
  const DisplayState& d = Display();
  return {d.SelX1, d.SelY1, d.SelX2, d.SelY2};
}

void StoreCorners(const Corners& c) {
  DisplayState& d = Display();
  d.SelX1 = c.x1;
  d.SelY1 = c.y1;
  d.SelX2 = c.x2;
  d.SelY2 = c.y2;
}

// Composes the snapshot and the dotted rectangle off-screen, then puts it on screen in one piece.
void DrawRubberBand(int a, int b, int c, int d) {
  DisplayState& s = Display();
  const int pl = s.ImageRect.left, pt = s.ImageRect.top;
  Canvas buffer(s.DragBuffer);
  buffer.Draw(0, 0, s.DisplaySnapshot);
  buffer.PenMode = PenStyle::Dot;
  buffer.PenColor = clBlack;
  buffer.MoveTo(a - pl, b - pt);
  buffer.LineTo(c - pl, b - pt);
  buffer.LineTo(c - pl, d - pt);
  buffer.LineTo(a - pl, d - pt);
  buffer.LineTo(a - pl, b - pt);
  ImageControl* image = MainForm().Image1;
  Canvas(image->Surface()).Draw(pl, pt, s.DragBuffer);
  image->RepaintNow();
}

// CropRect from the stored (ordered) corners, the pointer back to normal, the information line.
void FinishSelection() {
  State().CropRect = CropRectFor(StoredCorners(), Display().ImageRect, State().WorkBitmap->Width(),
                                 State().WorkBitmap->Height());
  SetPointer(PointerShape::Default);
  Info();
}

}  // namespace

void TMainForm::Image1MouseDown(const MouseEventInfo& e) {
  if (e.button == Button::Right || !SelectionActive()) return;
  DisplayState& d = Display;
  if (!PointInRect(e.x, e.y, d.ImageRect) && CurrentPointer() == PointerShape::Default) {
    Redraw();
    return;
  }
  if (d.HasSelection && !e.shift) {
    // A press on a side or inside begins an adjustment; elsewhere it does nothing.
    d.LastMouseX = e.x;
    d.LastMouseY = e.y;
    const int side = SideAt(e.x, e.y, d.SelX1, d.SelY1, d.SelX2, d.SelY2);
    if (side != DragNone)
      d.DragMode = side;
    else if (PointInRect(e.x, e.y, {d.SelX1, d.SelY1, d.SelX2, d.SelY2}))
      d.DragMode = DragMove;
    return;
  }
  if (d.Dragging) return;
  Redraw();
  int x = e.x, y = e.y;
  ClampToRect(x, y, d.ImageRect);
  d.SelX1 = x;
  d.SelY1 = y;
  d.Dragging = true;
  d.HasSelection = false;
  d.DisplaySnapshot = CopyArea(Image1->Surface(), d.ImageRect);
  d.DragBuffer.SetSize(d.ImageRect.Width(), d.ImageRect.Height());
}

void TMainForm::Image1MouseMove(const MouseEventInfo& e) {
  if (!SelectionActive() || e.ctrl) {
    SetPointer(PointerShape::Default);
    return;
  }
  DisplayState& d = Display;
  if (d.Dragging) {
    int x = e.x, y = e.y;
    ClampToRect(x, y, d.ImageRect);
    d.SelX2 = x;
    d.SelY2 = y;
    DrawRubberBand(d.SelX1, d.SelY1, d.SelX2, d.SelY2);
    return;
  }
  if (!d.HasSelection) return;
  // Runs on every move: with DragNone the rectangle stays and only the pointer follows.
  Corners c = MoveBy(StoredCorners(), d.DragMode, e.x - d.LastMouseX, e.y - d.LastMouseY);
  ClampToRect(c.x1, c.y1, d.ImageRect);
  ClampToRect(c.x2, c.y2, d.ImageRect);
  DrawRubberBand(c.x1, c.y1, c.x2, c.y2);
  switch (SideAt(e.x, e.y, c.x1, c.y1, c.x2, c.y2)) {
    case DragTop:
    case DragBottom: SetPointer(PointerShape::SizeNS); break;
    case DragRight:
    case DragLeft: SetPointer(PointerShape::SizeWE); break;
    default:
      SetPointer(PointInRect(e.x, e.y, {c.x1, c.y1, c.x2, c.y2}) ? PointerShape::HandPoint
                                                                 : PointerShape::Default);
  }
}

void TMainForm::Image1MouseUp(const MouseEventInfo& e) {
  if (e.button == Button::Right || !SelectionActive()) return;
  DisplayState& d = Display;
  if (d.Dragging && !e.shift) {
    d.Dragging = false;
    int x = e.x, y = e.y;
    ClampToRect(x, y, d.ImageRect);
    d.SelX2 = x;
    d.SelY2 = y;
    // A click, or a drag ending on the same row or column, cancels.
    d.HasSelection = d.SelX2 != d.SelX1 && d.SelY2 != d.SelY1;
    StoreCorners(Ordered(StoredCorners()));
    FinishSelection();
  }
  if (d.HasSelection && d.DragMode != DragNone) {
    Corners c = MoveBy(StoredCorners(), d.DragMode, e.x - d.LastMouseX, e.y - d.LastMouseY);
    ClampToRect(c.x1, c.y1, d.ImageRect);
    ClampToRect(c.x2, c.y2, d.ImageRect);
    StoreCorners(Ordered(c));
    FinishSelection();
    d.DragMode = DragNone;
  }
}

}  // namespace kv
