#include "saving/SaveEntry.h"

#include <exception>
#include <optional>

#include "app/MainForm.h"
#include "app/StepBar.h"
#include "dialogs/RequestForm.h"
#include "platform/Files.h"
#include "platform/Modal.h"
#include "platform/Pointer.h"
#include "saving/EntryDetailsForm.h"
#include "saving/EntryWriter.h"

namespace kv {

namespace {

// The folder the user confirms; only the folder may change. Nothing when the save ends here.
std::optional<std::string> ConfirmDestination(const std::string& entryName,
                                              const std::string& proposed) {
  TMainForm& form = MainForm();
  form.SaveDialog.kind = FileDialogRequest::Kind::Save;
  form.SaveDialog.fileName = proposed;
  form.SaveDialog.filter = SaveDialogFilter;
  form.SaveDialog.title = SaveDialogTitle;
  SetPointer(PointerShape::Default);
  const std::optional<std::string> chosen = RunFileDialog(form.SaveDialog);
  if (!chosen) return std::nullopt;
  form.Image1->repaint();
  if (FileNamePart(*chosen) != FileNamePart(proposed)) {
    ShowError(FileNameChangedMessage);
    return std::nullopt;
  }
  if (FileExists(*chosen) && AskChoice(OverwriteQuestion(entryName), "yes", "", "no") != 6)
    return std::nullopt;
  return chosen;
}

}  // namespace

SaveOutcome SaveEntry() {
  HourGlass busy;  // every way out restores the caller's pointer
  WorkState& s = State();

  const DetailsAnswer details = ComposeEntryName();
  if (details.outcome == DetailsOutcome::Cancelled) return SaveOutcome::DetailsCancelled;
  if (details.outcome == DetailsOutcome::Refused) return SaveOutcome::Stopped;

  // The paths are only taken over once the entry is on disk, so a save that ends early leaves
  // PicturePath and CopySourcePath naming the file the unchanged picture came from.
  const std::string copySource = s.PicturePath;
  const std::string proposed = ProposedEntryPath(s.PicturePath, details.name);
  const std::optional<std::string> destination = ConfirmDestination(details.name, proposed);
  if (!destination) return SaveOutcome::Stopped;

  SetPointer(PointerShape::HourGlass);
  EntryFileResult written;
  try {
    written = SaveEntryFile(*s.WorkBitmap, s.FileConforms, copySource, *destination, s.SizeLimit,
                            s.BestQuality);
  } catch (const std::exception& e) {
    // Nothing was written over the destination and nothing was logged; the step stays.
    SetPointer(PointerShape::Default);
    ShowStandardError(e.what());
    return SaveOutcome::Stopped;
  }
  for (const std::string& line : written.logLines) AddToLog(line);
  MainForm().SetStatusText(written.statusLine);
  s.CopySourcePath = copySource;
  s.PicturePath = *destination;

  if (!written.overLimitMessage.empty()) {
    // The entry stays on disk, but is not reported as saved, and a later save encodes again
    // instead of copying an oversized file.
    s.FileConforms = false;
    ShowError(written.overLimitMessage);
    return SaveOutcome::Stopped;
  }
  s.FileConforms = true;
  SetStep(StepRow::Step5AfterSave);
  return SaveOutcome::Saved;
}

}  // namespace kv
