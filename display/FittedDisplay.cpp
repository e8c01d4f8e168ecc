#include "display/FittedDisplay.h"

#include "app/MainForm.h"

namespace kv {

void DrawFitted(const BitmapPtr& bitmap, const Rect& area, Rect& pictureRect) {
  Display().ShownBitmap = bitmap;
  pictureRect = area;
  Display().HasSelection = false;
}

void ShowImageInfo(const Bitmap&, const Rect&) {}

void Redraw() { DrawFitted(State().WorkBitmap, Display().DisplayArea, Display().ImageRect); }
void Info() { ShowImageInfo(*State().WorkBitmap, State().CropRect); }

Rect ComputeDisplayArea() {
  TMainForm& f = MainForm();
  return {30, 80, f.ClientWidth() - 30, f.ClientHeight() - f.StatusBar->height() - 30};
}

void TMainForm::FormResize() {}

}  // namespace kv
