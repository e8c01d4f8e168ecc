// SPDX-License-Identifier: GPL-3.0-or-later
// What the three step buttons do in each step. Every handler runs under the hourglass; the
// routines that open a modal window put the normal pointer back first.
#include "windows/StepActions.h"

#include <optional>

#include "qt/Pointer.h"
#include "windows/FittedDisplay.h"
#include "windows/HelpPage.h"
#include "windows/MainForm.h"
#include "windows/PictureLoading.h"
#include "windows/RequestForm.h"
#include "windows/SaveEntry.h"
#include "windows/SettingsForm.h"
#include "windows/StepBar.h"
#include "workflow/StepFlow.h"

namespace kv {

void EmptyPicture() {
  State().WorkBitmap = std::make_shared<Bitmap>();
}

namespace {
// The dragged rectangle, when there is one.
std::optional<Rect> Selection() {
  if (!Display().HasSelection) return std::nullopt;
  return State().CropRect;
}

void Rotate(QuarterTurn turn) {
  TurnKeepingUndo(State(), turn);
  Redraw();
  Info();
}

void Sharpen(SharpenLevel level) {
  const StepRow row = SharpenKeepingUndo(State(), level);
  Redraw();
  Info();
  SetStep(row);
}

void Setup() {
  SetPointer(PointerShape::Default);
  ShowSettingsPage("setup");
  State().SettingsValid = State().ComputeSettingsValid();
  Step1BySettings();
}

void Help() {
  ShowHelpPage();
  EmptyPicture();
  Redraw();
  ShowLimits();
  Step1BySettings();
}

void CropAndResize() {
  if (CropKeepingUndo(State(), Selection())) Redraw();
  const StepRow row = FitToStep4(State());
  Info();
  SetStep(row);
}

void ResizeOnly() {
  Display().HasSelection = false;
  CropKeepingUndo(State(), std::nullopt);
  Redraw();
  const StepRow row = FitToStep4(State());
  Info();
  SetStep(row);
}

void BackToRotation() {
  Redraw();
  Info();
  EnterStep2();
}

void KeepUnsharpened() {
  SetStep(SharpenKeepingUndo(State(), std::nullopt));
}

void Save() {
  if (!State().HasPicture()) return ShowError("No image to save");
  if (SaveEntry() == SaveOutcome::Saved) ShowSaved();
}

void DontSave() {
  EmptyPicture();
  ShowLimits();
  Redraw();
  Step1BySettings();
}

void BackToSharpening() {
  ForgetEntry();
  const StepRow row = kv::BackToSharpening(State());
  Redraw();
  Info();
  SetStep(row);
}

void ToCropStep() {
  State().CropRect = WholePicture(State());
  SetStep(StepRow::Step3);
}

void LoadStep() {
  if (LoadPictureFile()) EnterStep2();
}
}  // namespace

void TMainForm::Button1Click() {
  HourGlass busy;
  switch (State.Step) {
    case StepLoad:
      return LoadStep();
    case StepTurn:
      return ToCropStep();
    case StepCrop:
      return ResizeOnly();
    case StepSharpen:
      return KeepUnsharpened();
    case StepSave:
      return Save();
  }
}

void TMainForm::Button2Click() {
  HourGlass busy;
  switch (State.Step) {
    case StepLoad:
      return Setup();
    case StepTurn:
      return Rotate(QuarterTurn::Anticlockwise);
    case StepCrop:
      return CropAndResize();
    case StepSharpen:
      return Sharpen(SharpenLevel::Low);
    case StepSave:
      return DontSave();
  }
}

void TMainForm::Button3Click() {
  HourGlass busy;
  switch (State.Step) {
    case StepLoad:
      return Help();
    case StepTurn:
      return Rotate(QuarterTurn::Clockwise);
    case StepCrop:
      return BackToRotation();
    case StepSharpen:
      return Sharpen(SharpenLevel::High);
    case StepSave:
      return BackToSharpening();
  }
}

}  // namespace kv
