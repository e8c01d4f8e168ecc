#include "app/PictureLoading.h"

#include "app/MainForm.h"
#include "app/StepBar.h"
#include "dialogs/RequestForm.h"
#include "display/FittedDisplay.h"
#include "imaging/PictureFile.h"
#include "platform/Files.h"
#include "platform/Pointer.h"

namespace kv {

namespace {
bool IsPictureExtension(const std::string& ext) { return ext == ".jpg" || ext == ".bmp"; }

// The working state takes over a picture that has been read whole; nothing before this point
// changes the state, so a failed read leaves everything as it was. A new picture also makes the
// undo copy of the previous one unusable.
void TakeLoadedPicture(const std::string& path, Bitmap&& picture) {
  WorkState& s = State();
  s.PicturePath = path;
  s.PictureExt = LowerAscii(ExtensionPart(path));
  s.PictureName = FileNamePart(path);
  s.WorkBitmap = MakeBitmap(std::move(picture));
  s.UndoBitmap = std::make_shared<Bitmap>();
  s.UndoAvailable = false;
  const int w = s.WorkBitmap->Width(), h = s.WorkBitmap->Height();
  const int64_t kb = FileSizeKb(path);
  Display().HasSelection = false;
  s.FileConforms = w <= s.WidthLimit && h <= s.HeightLimit && kb <= s.SizeLimit;
  ReportStatus(LoadLine(s.PictureName, kb, w, h, s.FileConforms));
  s.TitleDefault = ChangeExtension(s.PictureName, "");
  Redraw();
}
}  // namespace

bool LoadPictureFile() {
  TMainForm& form = MainForm();
  form.OpenDialog.filter = "picture files (*.bmp or *.jpg)|*.bmp;*.jpg";
  form.OpenDialog.filterIndex = 1;
  SetPointer(PointerShape::Default);
  const std::optional<std::string> chosen = RunFileDialog(form.OpenDialog);
  if (!chosen) return false;
  form.Panel1->repaint();
  form.Image1->repaint();
  if (!IsPictureExtension(LowerAscii(ExtensionPart(*chosen)))) {
    ShowError("Illegal file " + *chosen);
    return false;
  }
  HourGlass busy;
  TakeLoadedPicture(*chosen, LoadPicture(*chosen));
  return true;
}

void LoadStartupPicture(const std::string& path) {
  TMainForm& form = MainForm();
  form.OpenDialog.initialDir = form.SaveDialog.initialDir = path;
  State().PictureExt = LowerAscii(ExtensionPart(path));
  // A named pipe or device is refused by the loader with its reason, never waited on.
  if (!PathExists(path) || FolderExists(path)) return;
  if (!IsPictureExtension(State().PictureExt)) {
    ShowError("Illegal file " + path);
    return;
  }
  ReportStatus("Loading " + FileNamePart(path));
  HourGlass busy;
  TakeLoadedPicture(path, LoadPicture(path));
  EnterStep2();
}

}  // namespace kv
