#include "app/PictureLoading.h"

#include "app/MainForm.h"
#include "app/StepBar.h"
#include "dialogs/RequestForm.h"
#include "display/FittedDisplay.h"
#include "imaging/PictureFile.h"
#include "platform/Files.h"
#include "platform/Pointer.h"
#include "saving/EntryMetadata.h"

namespace kv {

namespace {
bool IsPictureExtension(const std::string& ext) { return ext == ".jpg" || ext == ".bmp"; }

// The working state takes over a picture that has been read whole; nothing before this point
// changes the state, so a failed read leaves everything as it was. A new picture also makes the
// undo copy of the previous one unusable.
void TakeLoadedPicture(const std::string& path, LoadedPicture&& loaded) {
  WorkState& s = State();
  s.PicturePath = path;
  s.PictureExt = LowerAscii(ExtensionPart(path));
  s.PictureName = FileNamePart(path);
  s.WorkBitmap = MakeBitmap(std::move(loaded.picture));
  s.PictureMetadata = std::move(loaded.metadata);
  s.UndoBitmap = std::make_shared<Bitmap>();
  s.UndoAvailable = false;
  const int w = s.WorkBitmap->Width(), h = s.WorkBitmap->Height();
  const int64_t kb = FileSizeKb(path);
  Display().HasSelection = false;
  s.FileConforms = LoadedFileConforms(s, w, h, kb);
  ReportStatus(LoadLine(s.PictureName, kb, w, h, s.FileConforms));
  for (const std::string& note : s.PictureMetadata.notes) AddToLog(note);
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
  TakeLoadedPicture(*chosen, LoadPictureWithMetadata(*chosen));
  return true;
}

void LoadStartupPicture(const std::string& path) {
  TMainForm& form = MainForm();
  form.OpenDialog.initialDir = form.SaveDialog.initialDir = path;
  State().PictureExt = LowerAscii(ExtensionPart(path));
  if (!FileExists(path)) return;
  if (!IsPictureExtension(State().PictureExt)) {
    ShowError("Illegal file " + path);
    return;
  }
  ReportStatus("Loading " + FileNamePart(path));
  HourGlass busy;
  TakeLoadedPicture(path, LoadPictureWithMetadata(path));
  EnterStep2();
}

}  // namespace kv
