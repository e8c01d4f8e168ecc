// The picture fitted and framed in the main window's display area, the redraw on resize, and the
// status bar's information line.
#include "display/FittedDisplay.h"

#include "forms/MainForm.h"
#include "display/DisplayGeometry.h"
#include "imaging/Resample.h"
#include "imaging/Canvas.h"

namespace kv {

// Shows bitmap in area: records it as the shown bitmap and its fitted rectangle in pictureRect,
// clears area to the form's colour, draws a resampled copy and a black frame around it. A null or
// empty bitmap still gets the rectangle FittedRect gives for 0 x 0, and its frame.
void DrawFitted(const BitmapPtr& bitmap, const Rect& area, Rect& pictureRect) {
  TMainForm& form = MainForm();
  Display().ShownBitmap = bitmap;
  const bool hasPixels = bitmap && !bitmap->Empty();
  const Rect r = hasPixels ? FittedRect(bitmap->Width(), bitmap->Height(), area) : FittedRect(0, 0, area);
  pictureRect = r;
  Canvas canvas(form.Image1->Surface());
  canvas.BrushColor = ColorOf(&form);
  canvas.FillRect(area);
  // A fitted rectangle with no width or height skips the resampling.
  if (hasPixels && r.Width() > 0 && r.Height() > 0)
    canvas.Draw(r.left, r.top, ResampleBitmap(*bitmap, r.Width(), r.Height()));
  canvas.PenColor = clBlack;
  canvas.PenMode = PenStyle::Solid;
  // The frame runs one pixel left of and above r, and along r.right and r.bottom.
  canvas.MoveTo(r.left - 1, r.top - 1);
  canvas.LineTo(r.right, r.top - 1);
  canvas.LineTo(r.right, r.bottom);
  canvas.LineTo(r.left - 1, r.bottom);
  canvas.LineTo(r.left - 1, r.top - 1);
  // Every redraw drops the selection, so the information line then reports none.
  Display().HasSelection = false;
  form.Image1->update();
}

void ShowImageInfo(const Bitmap& bitmap, const Rect& selection) {
  // An empty bitmap leaves the status text as it was.
  if (bitmap.Empty()) return;
  MainForm().SetStatusText(
      ImageInfoLine(State(), Display().HasSelection, bitmap.Width(), bitmap.Height(), selection));
}

void Redraw() { DrawFitted(State().WorkBitmap, Display().DisplayArea, Display().ImageRect); }
void Info() {
  if (State().WorkBitmap) ShowImageInfo(*State().WorkBitmap, State().CropRect);
}

Rect ComputeDisplayArea() {
  TMainForm& f = MainForm();
  // Margins of 30 pixels, 80 at the top, ending 30 above the status bar: a 800 x 600 client with a
  // 20-pixel status bar gives {30, 80, 770, 550}.
  return {30, 80, f.ClientWidth() - 30, f.ClientHeight() - f.StatusBar->height() - 30};
}

void TMainForm::FormResize() {
  // Before the first step, a resize does nothing.
  if (State.Step <= 0) return;
  Canvas canvas(Image1->Surface());
  canvas.BrushColor = ColorOf(this);
  canvas.FillRect({0, 0, Image1->width(), Image1->height()});
  Display.DisplayArea = ComputeDisplayArea();
  // Redraws the bitmap last shown, which need not be the working bitmap.
  DrawFitted(Display.ShownBitmap, Display.DisplayArea, Display.ImageRect);
}

}  // namespace kv
