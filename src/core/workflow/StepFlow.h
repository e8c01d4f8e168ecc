// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The step logic the window and the browser's page share: the row a state shows, what Ctrl+Z and
// step 5's "back" restore, and the save from any step, which fits an oversized picture first and
// takes that fit back when no entry is made. These change the working state only; the front end
// then shows the picture, its information line and the row it is given.
#include <optional>

#include "imaging/Rotate.h"
#include "imaging/Sharpen.h"
#include "state/WorkState.h"
#include "workflow/StepRows.h"

namespace kv {

// Step 1 in the form the settings select.
StepRow Step1Row(const WorkState& s);
// The row the state's step shows: step 1 by the settings, step 5 before or after a save.
StepRow RowShown(const WorkState& s);
// The state's step and after-save mark for the row.
void EnterRow(WorkState& s, StepRow row);

// The whole working picture, as step 3's crop rectangle starts.
Rect WholePicture(const WorkState& s);
// A dragged selection clipped to the working picture; none when nothing of it is left to crop.
std::optional<Rect> ClippedSelection(const WorkState& s, const Rect& selection);

// Each step's change, with the undo copy that Ctrl+Z in the next step restores kept first.
// Step 2's turns: the step stays.
void TurnKeepingUndo(WorkState& s, QuarterTurn turn);
// Step 3's "yes" and "no" begin here: the selection (none for "no"), clipped, is cropped when
// something of it is left; returns whether it was. FitToStep4 ends them.
bool CropKeepingUndo(WorkState& s, const std::optional<Rect>& selection);
// The picture within the width and height limits; step 4 follows.
StepRow FitToStep4(WorkState& s);
// Step 4's "no" (no level), "low" and "high"; step 5 follows.
StepRow SharpenKeepingUndo(WorkState& s, std::optional<SharpenLevel> level);

// What an undo did.
struct StepBack {
  bool changed = false;        // something was undone: show the picture and its line afresh
  std::optional<StepRow> row;  // the row to show next; none: the step stays as shown
  // Step 3's crop rectangle again, the whole picture. Left to the front end, which sets it after
  // showing the information line (the window's line still names the selection it showed).
  std::optional<Rect> crop;
};

// Ctrl+Z by step. 2: the last turn. 3: back to step 2, the picture as it is. 4: the crop and the
// fit ("undo crop" in the log), to step 3. 5: the sharpening, to step 4; as with "back", a copy
// over the width or height limit stays put, since the picture shown could be saved as the entry.
// Nothing in step 1, or when there is no undo copy to restore.
StepBack Undo(WorkState& s);

// Step 5's "back": the picture before sharpening when it fits the limits; step 4 in any case.
StepRow BackToSharpening(WorkState& s);

// Ctrl+S from any step: a picture over the width or height limit is fitted for the entry. When the
// save does not complete, TakeBack puts the picture and the undo copy back as they were, so no
// earlier turn or crop is lost.
class FitForSave {
 public:
  // Throws KvError as the fit does, with the state as it was.
  explicit FitForSave(WorkState& s);
  FitForSave(const FitForSave&) = delete;
  FitForSave& operator=(const FitForSave&) = delete;

  bool Fitted() const { return fitted_; }
  // The save did not complete: a fit made here is taken back.
  void TakeBack();

 private:
  void TakeBackAlways();

  WorkState& s_;
  const BitmapPtr picture_, undo_;
  const bool undoAvailable_;
  bool fitted_ = false;
};

}  // namespace kv
