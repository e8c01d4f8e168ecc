// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The browser page's session: the window's step buttons, shortcuts, settings page and save over the
// same workflow and working state, with every question the window asks in a dialog answered by the
// page beforehand. Plain C++ (the bindings for JavaScript are apart), so it is tested natively too.
// Files live in one folder (the browser's memory file system): the rules and user data files as the
// core reads and writes them, an entry only while it is read back, and a picture given as bytes in
// a folder of its own while it is the session's. A large JPEG is held as the page shows it (see
// workflow/HeldPicture.h): its file is read again by the fit and the Pixels view. No call throws
// for bad input: failures come back as the program's messages.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "state/WorkState.h"
#include "workflow/HeldPicture.h"
#include "workflow/StepRows.h"

namespace kv::web {

// What the page shows after a call.
struct View {
  std::string error;  // the error box text, empty when none
  int step = 1;
  bool afterSave = false;
  std::string prompt;
  std::array<std::string, 3> captions, hints;
  std::string status, info;
  int width = 0, height = 0;
  int picture = 0;  // changes whenever the working picture does
  bool settingsValid = false;
};

struct StartResult {
  View view;
  bool showSettings = false;  // the settings page opens first, as at the window's start-up
  bool noRules = false;       // no rules file was given
  std::vector<std::string> missing, notes;
};

struct SettingsView {
  bool memberNeeded = false;
  std::string memberLabel, member;
  int width = 0, height = 0, size = 0;
  int defaultWidth = 0, defaultHeight = 0, defaultSize = 0;  // the "reset" values
  std::string clubLimitsLine;  // said on the page when the member's limits differ, else empty
  bool showSetupPage = true, best = false;
  std::string formatLabel, fileNameTemplate;
  bool valid = false;
  std::vector<std::string> missing;
  std::string limitsLine;
};

struct SettingsEntries {
  std::string member, width, height, size;
  bool dontShow = false, best = false;
};

struct FormRow {
  std::string kind;  // "title", "text", "number", "member", "list" or "error"
  std::string label, text;
  std::string hint;  // edit rows: the grey hint shown while the box is empty
  std::vector<std::string> choices;
  int selected = -1;
  bool editable = false;
};

struct FormView {
  std::string refusal;  // shown instead of the form
  std::string title;
  std::vector<FormRow> rows;
  int focus = -1;
  std::string saveCaption, saveHint, cancelCaption, cancelHint;
};

struct SaveResult {
  View view;
  bool saved = false, copied = false;
  std::string fileName;
  std::vector<uint8_t> bytes;
  int64_t kb = 0;
  int quality = 0;
  std::vector<std::string> logLines;  // what the save added to the activity log
};

struct NameResult {
  std::string name, message;
  // Refused: the row whose answer to correct (the form opens again on it), -1 when no answer can
  // mend it and the save ends.
  int row = -1;
};

// RGBA, 4 bytes a pixel, rows top down without padding.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;  // why there are none, when the file could not be read
};

class Session {
 public:
  // folder: where the session's files go, "" for the current folder (the module's own, so that
  // messages name files as the member named them), else ending in "/".
  explicit Session(std::string folder = "");

  std::string SetRules(const std::string& bytes);  // returns the error, empty when read
  void ClearRules();
  struct UserDataResult {
    std::string error;               // what stands in the way of reading it
    std::vector<std::string> notes;  // a text that could not be read whole: what the member is told
  };
  UserDataResult SetUserData(const std::string& text);
  StartResult Start(const LocalDate& today);

  View CurrentView();
  std::string Info(const std::optional<Rect>& selection) const;

  SettingsView Settings() const;
  // Nothing: the page was closed without "enter".
  StartResult ApplySettings(const std::optional<SettingsEntries>& entries);
  std::string UserData();
  const std::string& Log() const { return s_.LogText; }

  // The screen the held copy of a large picture must cover, in device pixels (from the next load).
  void SetScreen(int width, int height);
  View Load(const std::string& fileName, const std::string& bytes);
  // The picture at path, read in place (the page mounts the member's file there); fileName as the
  // member picked it, with the same file name.
  View LoadFile(const std::string& fileName, const std::string& path);
  View ToCrop();
  View Turn(bool right);
  View Crop(const Rect& selection);
  View Fit();
  View Back();
  View Keep();
  View Sharpen(const std::string& level);
  View DontSave();
  View Help();
  View Undo();
  View Clear();

  FormView EntryForm(bool anyStep) const;
  NameResult EntryName(const std::vector<std::string>& answers) const;
  SaveResult Save(const std::vector<std::string>& answers, bool anyStep);

  Pixels Picture(int maxWidth, int maxHeight) const;
  // A held picture's view comes from the part kept around the last one decoded (see HeldViewer).
  Pixels Region(const Rect& area);

  const WorkState& State() const { return s_; }
  const std::optional<HeldPicture>& Held() const { return held_; }

 private:
  void SetStep(StepRow row);
  void Step1BySettings();
  void ReportStatus(const std::string& line);
  void EmptyPicture();
  View LoadFrom(const std::string& name, const std::string& source, const std::string& staged);
  void DropStaged();
  // The full picture's size, whether held or whole.
  int PictureWidth() const;
  int PictureHeight() const;
  // The held picture's fit from its file (crop: within it, none for the whole) becomes the working
  // picture, no longer held. Throws KvError as FitHeld, with nothing changed.
  void FitHeldPicture(const std::optional<Rect>& crop);
  SaveResult WriteEntry(const std::vector<std::string>& answers);
  // Step 3's "yes" (with the selection) and "no": cropped, fitted, step 4.
  View FitToStep4(const std::optional<Rect>& selection);
  View WithError(const std::string& error);

  std::string folder_;
  WorkState s_;
  std::optional<std::string> rules_;
  std::string userData_;
  std::string status_;
  std::weak_ptr<Bitmap> shown_;
  int pictureCount_ = 0;
  std::optional<HeldPicture> held_, heldUndo_;
  HeldViewer viewer_;
  int screenWidth_ = 1920, screenHeight_ = 1080;
  std::string staged_;  // the folder of a picture given as bytes, while it is the session's
  int stagedCount_ = 0;
};

}  // namespace kv::web
