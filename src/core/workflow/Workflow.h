// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The operations of the five steps on the working state, shared by the window and the headless
// entry maker: load, turn, crop, fit, sharpen, undo and save, and all five in one call for the
// headless maker (MakeEntry). Qt-free: the window puts the display and the step bar around each
// call, and each program answers the save's questions (the details, the folder, the overwrite)
// through its own SaveAsker.
#include <optional>
#include <string>
#include <vector>

#include "imaging/Rotate.h"
#include "imaging/Sharpen.h"
#include "saving/EntryWriter.h"
#include "state/WorkState.h"

namespace kv {

struct MadeOnTheWay;

enum class SaveOutcome { Saved, DetailsCancelled, Stopped };

enum class DetailsOutcome { Name, Cancelled, Refused };

struct DetailsAnswer {
  DetailsOutcome outcome = DetailsOutcome::Cancelled;
  std::string name;  // the entry name without folder and ".jpg", when outcome is Name
};

// Who answers the save's questions: the window's forms and dialogs, or the maker's options.
class SaveAsker {
 public:
  virtual ~SaveAsker() = default;
  // The entry name from the details the state's template asks for.
  virtual DetailsAnswer EntryDetails(const WorkState& state) = 0;
  // The path to write, given the proposed one (the picture's folder, the name, ".jpg"); nothing
  // ends the save.
  virtual std::optional<std::string> Destination(const std::string& entryName,
                                                 const std::string& proposed) = 0;
  // Whether the existing file at path may be replaced.
  virtual bool Overwrite(const std::string& entryName, const std::string& path) = 0;
  // The save is refused with the program's message.
  virtual void Refuse(const std::string& message) = 0;
};

// Where the entry goes, once every question is answered.
struct EntryChoice {
  SaveOutcome outcome = SaveOutcome::Stopped;  // Saved: all answered, WriteEntry may follow
  std::string name, destination, copySource;
  // Replace only a file the user agreed to replace; one that appears after the question is kept.
  WriteMode mode = WriteMode::NoReplace;
};

// The steps of a headless entry, taken as the window's steps take them.
struct EntryRecipe {
  std::optional<QuarterTurn> turn;
  std::optional<Rect> crop;  // in the turned picture's pixels; none: the whole picture
  std::optional<SharpenLevel> sharpen;
  bool replaceAny = false;  // the entry replaces whatever stands at its path when it is written
};

// What MakeEntry did: the answers, the load's lines and, once every question was answered, the
// save's result.
struct MadeEntry {
  EntryChoice choice;
  std::vector<std::string> loadLines;  // the load line, then the picture's metadata notes
  EntryFileResult saved;               // when choice.outcome is Saved
};

// The largest loaded file worth keeping in memory for an unchanged copy: one at the size limit
// (anything larger is never copied); -1 without a limit.
int64_t ConformingBytesLimit(const WorkState& state);

class Workflow {
 public:
  explicit Workflow(WorkState& state) : s_(state) {}

  // Step 1: reads a ".jpg" or ".bmp" file whole into the working picture, compares it with the
  // limits (FileConforms) and returns the load line. A file that cannot be read throws KvError
  // before anything changes. The undo copy of an earlier picture is dropped.
  std::string Load(const std::string& path);
  // The load's comparison of a width x height picture read from path (fileSize bytes, kept in
  // fileBytes when the loader kept them) with the limits: sets FileConforms, keeps the bytes for
  // the copy when it is set, and returns the load line. A reader that streams the rows calls it
  // itself.
  std::string CompareWithLimits(const std::string& path, int width, int height, int64_t fileSize,
                                FileBytes fileBytes);

  // The load's bookkeeping of the picture's path and names; the undo copy of an earlier picture
  // is dropped.
  void TakePicturePath(const std::string& path);
  // UndoBitmap := a copy of the working picture; UndoAvailable := true. The window calls it before
  // each change; the headless maker has nothing to undo.
  void KeepUndoCopy();
  // Puts a copy of UndoBitmap in the working picture when UndoAvailable is true, the copy is not
  // empty and (when asked) it fits the width and height limits; a restore in step 5 after a save
  // clears FileConforms unless the copy has the saved picture's pixels. Returns whether it
  // restored. UndoAvailable is left to the caller.
  bool RestoreUndoCopy(bool onlyWhenFitting);

  // Step 2: a quarter turn.
  void Turn(QuarterTurn turn);
  // Step 3: the rectangle, inside the picture and not empty, becomes the picture.
  void Crop(const Rect& rect);
  // Step 3: the picture is brought within the width and height limits (unchanged when it fits).
  void Fit();
  // Step 4: sharpening with the radius of the picture's diagonal and the level's amount.
  void Sharpen(SharpenLevel level);

  // Step 5, first half: the details, the destination and the overwrite question, in this order.
  EntryChoice ChooseEntry(SaveAsker& ask) const;
  // Step 5, second half: writes (or copies) the entry, logs its lines, and the picture stands for
  // the file written (FileConforms). An entry that no quality brings within the limit is not
  // written: its lines are logged and the paths and FileConforms stay. Throws KvError as
  // SaveEntryFile does, with the state unchanged. Known trials of the working picture, encoded
  // while it was being made, are not encoded again.
  EntryFileResult WriteEntry(const EntryChoice& choice, std::vector<EncodedTrial> known = {});

  // The five steps in one call, headless: the save's questions first (a refusal then costs no
  // decoding), then the load, the recipe's turn, crop, fit and sharpening, and the entry written.
  // A JPEG's rows go straight from the decoder into the turn and the fit and, unturned, on into the
  // sharpening and the first trial, so the full-size picture is never held; the entry has the bytes
  // of the steps taken one by one. made is filled as the steps go: a failure keeps the lines so
  // far. Throws KvError for a file that is no picture, a crop outside the turned picture, or any
  // failure of the steps, and whatever the asker throws.
  void MakeEntry(const std::string& picture, const EntryRecipe& recipe, SaveAsker& ask,
                 MadeEntry& made);

 private:
  // Throws KvError naming the picture when a width x height picture would lose a side in the fit.
  void CheckFits(int width, int height) const;
  // What a turn, a crop and a sharpening do to the state besides the pixels: the picture no
  // longer stands for its file.
  void Turned() { s_.FileConforms = false; }
  void Cropped() { s_.FileConforms = false; }
  void Sharpened() { s_.FileConforms = false; }
  // MakeEntry's load, turn, crop and fit, with the load's lines added to lines.
  MadeOnTheWay LoadTurnCropFit(const std::string& path, const EntryRecipe& recipe,
                               std::vector<std::string>& lines);

  WorkState& s_;
};

}  // namespace kv
