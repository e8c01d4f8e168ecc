// SPDX-License-Identifier: GPL-3.0-or-later
#include "workflow/StepFlow.h"

#include <algorithm>

#include "workflow/Workflow.h"

namespace kv {

StepRow Step1Row(const WorkState& s) {
  return s.SettingsValid ? StepRow::Step1Complete : StepRow::Step1Incomplete;
}

StepRow RowShown(const WorkState& s) {
  switch (s.Step) {
    case StepTurn:
      return StepRow::Step2;
    case StepCrop:
      return StepRow::Step3;
    case StepSharpen:
      return StepRow::Step4;
    case StepSave:
      return s.AfterSave ? StepRow::Step5AfterSave : StepRow::Step5BeforeSave;
  }
  return Step1Row(s);
}

void EnterRow(WorkState& s, StepRow row) {
  s.Step = TextOf(row).step;
  s.AfterSave = row == StepRow::Step5AfterSave;
}

Rect WholePicture(const WorkState& s) {
  return {0, 0, s.WorkBitmap->Width(), s.WorkBitmap->Height()};
}

std::optional<Rect> ClippedSelection(const WorkState& s, const Rect& selection) {
  const Rect r{std::max(selection.left, 0), std::max(selection.top, 0),
               std::min(selection.right, s.WorkBitmap->Width()),
               std::min(selection.bottom, s.WorkBitmap->Height())};
  if (r.Width() <= 0 || r.Height() <= 0) return std::nullopt;
  return r;
}

void TurnKeepingUndo(WorkState& s, QuarterTurn turn) {
  Workflow work(s);
  work.KeepUndoCopy();
  work.Turn(turn);
}

bool CropKeepingUndo(WorkState& s, const std::optional<Rect>& selection) {
  Workflow work(s);
  work.KeepUndoCopy();
  const std::optional<Rect> crop = selection ? ClippedSelection(s, *selection) : std::nullopt;
  if (crop) work.Crop(*crop);
  return crop.has_value();
}

StepRow FitToStep4(WorkState& s) {
  Workflow(s).Fit();
  return StepRow::Step4;
}

StepRow SharpenKeepingUndo(WorkState& s, std::optional<SharpenLevel> level) {
  Workflow work(s);
  work.KeepUndoCopy();
  if (level) work.Sharpen(*level);
  return StepRow::Step5BeforeSave;
}

StepBack Undo(WorkState& s) {
  const int step = s.Step;
  if (step == StepCrop) return {true, StepRow::Step2, std::nullopt};
  if (step < StepTurn || step > StepSave) return {};
  if (!Workflow(s).RestoreUndoCopy(/*onlyWhenFitting=*/step == StepSave)) return {};
  s.UndoAvailable = false;
  StepBack back{true, std::nullopt, std::nullopt};
  switch (step) {
    case StepTurn:
      s.FileConforms = false;
      break;
    case StepSharpen:
      s.AddToLog("undo crop");
      s.FileConforms = false;
      back.row = StepRow::Step3;
      back.crop = WholePicture(s);
      break;
    case StepSave:
      back.row = StepRow::Step4;
      break;
  }
  return back;
}

StepRow BackToSharpening(WorkState& s) {
  Workflow(s).RestoreUndoCopy(/*onlyWhenFitting=*/true);
  s.UndoAvailable = false;
  return StepRow::Step4;
}

FitForSave::FitForSave(WorkState& s)
    : s_(s), picture_(s.WorkBitmap), undo_(s.UndoBitmap), undoAvailable_(s.UndoAvailable) {
  const Bitmap& pic = *s.WorkBitmap;
  if (pic.Width() <= s.WidthLimit && pic.Height() <= s.HeightLimit) return;
  try {
    s.UndoBitmap = MakeBitmap(CopyBitmap24(pic));
    Workflow(s).Fit();
  } catch (...) {
    TakeBackAlways();
    throw;
  }
  fitted_ = true;
}

void FitForSave::TakeBack() {
  if (fitted_) TakeBackAlways();
}

void FitForSave::TakeBackAlways() {
  s_.WorkBitmap = picture_;
  s_.UndoBitmap = undo_;
  s_.UndoAvailable = undoAvailable_;
}

}  // namespace kv
