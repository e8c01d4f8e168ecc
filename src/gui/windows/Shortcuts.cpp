// SPDX-License-Identifier: GPL-3.0-or-later
// The Ctrl combinations on the step buttons: help, the two full-screen views, undo by step,
// clearing, loading and saving from any step. Nothing happens while the settings are incomplete.
#include <exception>
#include <functional>

#include "qt/Pointer.h"
#include "windows/FittedDisplay.h"
#include "windows/FullScreen.h"
#include "windows/HelpPage.h"
#include "windows/MainForm.h"
#include "windows/PictureLoading.h"
#include "windows/RequestForm.h"
#include "windows/SaveEntry.h"
#include "windows/SettingsForm.h"
#include "windows/StepActions.h"
#include "windows/StepBar.h"
#include "windows/Windows.h"
#include "workflow/StepFlow.h"

namespace kv {

namespace {
void View(const char* caption) {
  App().FullScreen->setWindowTitle(caption);
  if (!State().HasPicture()) return ShowError("No image");
  OpenFullScreen(caption);
}

// Undo by step, as the workflow takes it; the window shows the picture and the row it is given.
void Undo() {
  WorkState& s = State();
  const StepBack back = kv::Undo(s);
  if (!back.changed) return;
  Redraw();
  Info();
  if (back.crop) s.CropRect = *back.crop;
  if (back.row == StepRow::Step2)
    EnterStep2();
  else if (back.row)
    SetStep(*back.row);
}

void Clear() {
  EmptyPicture();
  Redraw();
  ShowLimits();
  SetStep(StepRow::Step1Complete);
}

// A picture that cannot be read is reported; the step then follows what is shown.
void Load(const std::function<bool()>& load) {
  SetStep(StepRow::Step1Complete);
  try {
    load();
  } catch (const std::exception& e) {
    ShowStandardError(e.what());
  }
  if (State().HasPicture())
    EnterStep2();
  else
    SetStep(StepRow::Step1Complete);
}

// An oversized picture is fitted first, and taken back when the save does not complete.
void SaveFromAnyStep() {
  if (!State().HasPicture()) return ShowError("No image to save");
  HourGlass busy;
  FitForSave fit(State());
  if (fit.Fitted()) Info();
  if (SaveEntry() == SaveOutcome::Saved) return ShowSaved();  // step 5, whatever the step was
  fit.TakeBack();
  Info();
}
}  // namespace

void LoadDroppedPicture(const std::string& path) {
  if (!State().SettingsValid) return;
  Load([&] { return LoadNamedPicture(path); });
}

void TMainForm::ButtonKeyDown(int key, bool ctrl, bool, bool) {
  if (!State.SettingsValid || !ctrl) return;
  switch (key) {
    case 'H':
      return ShowHelpPage();
    case 'F':
      return View("Full");
    case 'P':
      return View("Pixels");
    case 'Z':
      return Undo();
    case 'C':
      return Clear();
    case 'L':
      return Load(LoadPictureFile);
    case 'S':
      return SaveFromAnyStep();
  }
}

}  // namespace kv
