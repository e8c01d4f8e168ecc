// SPDX-License-Identifier: GPL-3.0-or-later
// The session's start, settings and steps 1 to 4, as the window's buttons and shortcuts do them.
#include "Session.h"

#include <algorithm>
#include <filesystem>

#include "SessionFiles.h"
#include "config/RulesFile.h"
#include "config/SettingsValues.h"
#include "config/UserDataFile.h"
#include "geometry/DisplayGeometry.h"
#include "imaging/PictureFile.h"
#include "platform/Error.h"
#include "workflow/StepFlow.h"
#include "workflow/Workflow.h"

namespace kv::web {

namespace {

constexpr const char* RulesFileName = "kestrovane.txt";
constexpr const char* UserDataFileName = "kestrovane-user.txt";

}  // namespace

Session::Session(std::string folder) : folder_(std::move(folder)) {
  s_.RulesPath = folder_ + RulesFileName;
  s_.UserDataPath = folder_ + UserDataFileName;
  Step1BySettings();
}

std::string Session::SetRules(const std::string& bytes) {
  // Read into a state of its own first: a file that cannot be read changes nothing.
  WorkState trial;
  trial.RulesPath = s_.RulesPath;
  std::string error = Guarded(RulesFileName, [&] {
    WriteBytes(trial.RulesPath, bytes);
    ReadRulesFile(trial);
  });
  if (!error.empty()) {
    if (rules_)
      WriteBytes(s_.RulesPath, *rules_);
    else
      RemoveFile(s_.RulesPath);
    return error;
  }
  rules_ = bytes;
  return {};
}

void Session::ClearRules() {
  rules_.reset();
  RemoveFile(s_.RulesPath);
}

Session::UserDataResult Session::SetUserData(const std::string& text) {
  userData_ = text;
  WorkState trial;
  trial.UserDataPath = s_.UserDataPath;
  std::string damage;
  UserDataResult result;
  result.error = Guarded(UserDataFileName, [&] {
    WriteBytes(trial.UserDataPath, text);
    damage = ReadUserDataFile(trial);
  });
  if (result.error.empty() && !damage.empty())
    result.notes = KeepDamagedUserData(trial.UserDataPath, damage);
  return result;
}

StartResult Session::Start(const LocalDate& today) {
  // A fresh state, read as the window reads its files at start-up; this session's log stays.
  WorkState s;
  s.ProgramPath = folder_;
  s.RulesPath = s_.RulesPath;
  s.UserDataPath = s_.UserDataPath;
  s.LogText = s_.LogText;
  StartResult result;
  const std::string error = Guarded(RulesFileName, [&] {
    if (rules_) ReadRulesFile(s);
    if (!userData_.empty()) {
      WriteBytes(s.UserDataPath, userData_);
      ReadUserDataFile(s);
    } else {
      RemoveFile(s.UserDataPath);
    }
  });
  s.SetDateDefaults(today);
  s.SettingsValid = s.ComputeSettingsValid();
  s_ = std::move(s);
  result.noRules = !rules_;
  result.showSettings = s_.ShowSetupPage || !s_.SettingsValid || ClubLimitsUnseen(s_);
  result.missing = MissingSettingsMessages(s_);
  status_ = LimitsLine(s_);
  Step1BySettings();
  result.view = WithError(error);
  return result;
}

void Session::SetStep(StepRow row) {
  EnterRow(s_, row);
}

void Session::Step1BySettings() {
  SetStep(Step1Row(s_));
}

void Session::ReportStatus(const std::string& line) {
  status_ = line;
  s_.AddToLog(line);
}

void Session::EmptyPicture() {
  s_.WorkBitmap = std::make_shared<Bitmap>();
  held_.reset();
  heldUndo_.reset();
  viewer_.Forget();
  DropStaged();
}

void Session::DropStaged() {
  if (staged_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(staged_, ignored);
  staged_.clear();
}

int Session::PictureWidth() const {
  return held_ ? held_->Width() : s_.WorkBitmap->Width();
}

int Session::PictureHeight() const {
  return held_ ? held_->Height() : s_.WorkBitmap->Height();
}

void Session::FitHeldPicture(const std::optional<Rect>& crop) {
  s_.WorkBitmap = MakeBitmap(FitHeld(s_, *held_, crop));
  if (crop) s_.FileConforms = false;  // as the crop step leaves it
  held_.reset();
}

View Session::CurrentView() {
  View v;
  const StepRow row = RowShown(s_);
  const StepRowText& text = TextOf(row);
  v.step = text.step;
  v.afterSave = s_.AfterSave;
  v.prompt = text.prompt;
  for (size_t i = 0; i < 3; ++i) {
    v.captions[i] = text.captions[i];
    v.hints[i] = text.hints[i];
  }
  v.status = status_;
  v.info = Info(std::nullopt);
  v.width = PictureWidth();
  v.height = PictureHeight();
  if (shown_.lock() != s_.WorkBitmap) {
    shown_ = s_.WorkBitmap;
    ++pictureCount_;
  }
  v.picture = pictureCount_;
  v.settingsValid = s_.SettingsValid;
  return v;
}

View Session::WithError(const std::string& error) {
  View v = CurrentView();
  v.error = error;
  return v;
}

std::string Session::Info(const std::optional<Rect>& selection) const {
  if (!s_.HasPicture()) return {};
  return ImageInfoLine(s_, selection.has_value(), PictureWidth(), PictureHeight(),
                       selection.value_or(Rect{}));
}

SettingsView Session::Settings() const {
  SettingsView v;
  v.memberLabel = s_.MemberLabel;
  v.memberNeeded = !s_.MemberLabel.empty();
  v.member = s_.MemberId;
  v.width = s_.WidthLimit;
  v.height = s_.HeightLimit;
  v.size = s_.SizeLimit;
  v.defaultWidth = s_.DefaultWidthLimit;
  v.defaultHeight = s_.DefaultHeightLimit;
  v.defaultSize = s_.DefaultSizeLimit;
  if (LimitsDifferFromClub(s_)) v.clubLimitsLine = ClubLimitsLine(s_);
  v.showSetupPage = s_.ShowSetupPage;
  v.best = s_.BestQuality;
  v.formatLabel = s_.FormatLabel;
  v.fileNameTemplate = s_.FileNameTemplate;
  v.valid = s_.ComputeSettingsValid();
  v.missing = MissingSettingsMessages(s_);
  v.limitsLine = LimitsLine(s_);
  return v;
}

StartResult Session::ApplySettings(const std::optional<SettingsEntries>& e) {
  if (e) ApplySettingsEntries(s_, e->member, e->width, e->height, e->size, e->dontShow, e->best);
  MarkClubLimitsSeen(s_);  // however the page was closed
  s_.SettingsValid = s_.ComputeSettingsValid();
  StartResult result;
  if (!s_.SettingsValid) result.missing = MissingSettingsMessages(s_);
  status_ = LimitsLine(s_);
  Step1BySettings();
  result.view = CurrentView();
  return result;
}

std::string Session::UserData() {
  // The bytes the window writes at its close, through the same writer.
  std::string text;
  const std::string error = Guarded(UserDataFileName, [&] {
    WriteUserDataFile(s_);
    const std::vector<uint8_t> bytes = ReadFileBytes(s_.UserDataPath);
    text.assign(bytes.begin(), bytes.end());
  });
  return error.empty() ? text : userData_;
}

void Session::SetScreen(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
}

View Session::Load(const std::string& fileName, const std::string& bytes) {
  if (!s_.SettingsValid) return CurrentView();
  const std::string name = FileNamePart(fileName);
  if (name.empty() || !IsPictureExtension(LowerAscii(ExtensionPart(name))))
    return WithError("Illegal file " + name);
  // A folder of its own, so that the picture it replaces stays whole until this one is read.
  const std::string staged = folder_ + "kestrovane-picture-" + std::to_string(++stagedCount_);
  const std::string error = Guarded(name, [&] {
    std::filesystem::create_directories(staged);
    WriteBytes(staged + "/" + name, bytes);
  });
  if (!error.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(staged, ignored);
    return WithError(error);
  }
  return LoadFrom(name, staged + "/" + name, staged);
}

View Session::LoadFile(const std::string& fileName, const std::string& path) {
  if (!s_.SettingsValid) return CurrentView();
  const std::string name = FileNamePart(fileName);
  if (name.empty() || !IsPictureExtension(LowerAscii(ExtensionPart(name))))
    return WithError("Illegal file " + name);
  return LoadFrom(name, path, {});
}

View Session::LoadFrom(const std::string& name, const std::string& source,
                       const std::string& staged) {
  // The window hides "yes" and ignores Ctrl+L while the settings are incomplete (checked above).
  const int stepBefore = s_.Step;
  std::string line;
  std::optional<HeldPicture> held;
  const std::string error = Guarded(name, [&] {
    line = LoadHeld(s_, source, folder_ + name, screenWidth_, screenHeight_, held);
  });
  if (!error.empty()) {
    if (!staged.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(staged, ignored);
    }
    // Ctrl+L from a later step: the step follows what is shown.
    if (stepBefore != 1) SetStep(s_.HasPicture() ? StepRow::Step2 : StepRow::Step1Complete);
    return WithError(error);
  }
  // The file stays while the picture is the session's: the fit reads it again.
  DropStaged();
  staged_ = staged;
  held_ = std::move(held);
  heldUndo_.reset();
  viewer_.Forget();
  ReportStatus(line);
  for (const std::string& note : s_.PictureMetadata.notes) s_.AddToLog(note);
  SetStep(StepRow::Step2);
  return CurrentView();
}

View Session::ToCrop() {
  if (s_.Step != 2) return CurrentView();
  s_.CropRect = held_ ? Rect{0, 0, held_->Width(), held_->Height()} : WholePicture(s_);
  SetStep(StepRow::Step3);
  return CurrentView();
}

View Session::Turn(bool right) {
  if (s_.Step != 2) return CurrentView();
  const QuarterTurn turn = right ? QuarterTurn::Clockwise : QuarterTurn::Anticlockwise;
  return WithError(Guarded(s_.PictureName, [&] {
    heldUndo_ = held_;  // the undo copy shows the picture as held before the turn
    if (!held_) return TurnKeepingUndo(s_, turn);
    // The window's turn, on what is held: the undo copy kept, the turn added to the recipe.
    Workflow(s_).KeepUndoCopy();
    held_ = TurnHeld(*held_, turn);
    s_.WorkBitmap = held_->display;
    s_.FileConforms = false;
  }));
}

View Session::Crop(const Rect& selection) {
  if (s_.Step != 3) return CurrentView();
  return FitToStep4(selection);
}

View Session::Fit() {
  if (s_.Step != 3) return CurrentView();
  return FitToStep4(std::nullopt);
}

View Session::FitToStep4(const std::optional<Rect>& selection) {
  const std::string error = Guarded(s_.PictureName, [&] {
    if (!held_) {
      heldUndo_.reset();
      CropKeepingUndo(s_, selection);
      return SetStep(kv::FitToStep4(s_));
    }
    // Cropped and fitted in one, from the file: the window's undo copy is what was shown. The fit
    // reads the file again and fails when it changed or went; the undo copy is kept only after it,
    // so that Ctrl+Z in step 2 still takes back the last turn.
    const std::optional<Rect> crop =
        selection ? ClippedToHeld(*held_, *selection) : std::optional<Rect>();
    BitmapPtr fitted = MakeBitmap(FitHeld(s_, *held_, crop));
    heldUndo_ = held_;
    Workflow(s_).KeepUndoCopy();
    s_.WorkBitmap = std::move(fitted);
    if (crop) s_.FileConforms = false;  // as the crop step leaves it
    held_.reset();
    SetStep(StepRow::Step4);
  });
  return WithError(error);
}

View Session::Back() {
  if (s_.Step == 3)
    SetStep(StepRow::Step2);
  else if (s_.Step == 5)
    SetStep(BackToSharpening(s_));
  return CurrentView();
}

View Session::Keep() {
  if (s_.Step != 4) return CurrentView();
  SetStep(SharpenKeepingUndo(s_, std::nullopt));
  heldUndo_.reset();  // the undo copy is the fitted picture
  return CurrentView();
}

View Session::Sharpen(const std::string& level) {
  if (s_.Step != 4) return CurrentView();
  if (level != "low" && level != "high")
    return WithError("Sharpening is \"low\" or \"high\", not \"" + level + "\"");
  return WithError(Guarded(s_.PictureName, [&] {
    SetStep(SharpenKeepingUndo(s_, level == "low" ? SharpenLevel::Low : SharpenLevel::High));
    heldUndo_.reset();
  }));
}

View Session::DontSave() {
  if (s_.Step != 5) return CurrentView();
  EmptyPicture();
  status_ = LimitsLine(s_);
  Step1BySettings();
  return CurrentView();
}

View Session::Help() {
  EmptyPicture();
  status_ = LimitsLine(s_);
  Step1BySettings();
  return CurrentView();
}

View Session::Undo() {
  if (!s_.SettingsValid) return CurrentView();
  const int step = s_.Step;
  const StepBack back = kv::Undo(s_);
  // Step 3's undo only goes back to step 2; the others restored the undo copy, which shows the
  // picture as it was held then (the same pixels, without the copy).
  if (back.changed && step != 3) {
    held_ = heldUndo_;
    if (held_) s_.WorkBitmap = held_->display;
  }
  if (back.crop) s_.CropRect = held_ ? Rect{0, 0, held_->Width(), held_->Height()} : *back.crop;
  if (back.row) SetStep(*back.row);
  return CurrentView();
}

View Session::Clear() {
  if (!s_.SettingsValid) return CurrentView();
  EmptyPicture();
  status_ = LimitsLine(s_);
  SetStep(StepRow::Step1Complete);
  return CurrentView();
}

}  // namespace kv::web
