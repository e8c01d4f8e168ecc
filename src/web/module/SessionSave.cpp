// SPDX-License-Identifier: GPL-3.0-or-later
// The session's step 5: the details form's rows, the entry name, and the save through the
// workflow with the page's answers given beforehand.
#include <optional>

#include "Session.h"
#include "SessionFiles.h"
#include "saving/EntryDetails.h"
#include "saving/EntryWriter.h"
#include "workflow/StepFlow.h"
#include "workflow/Workflow.h"

namespace kv::web {

namespace {

constexpr const char* BestQualityHint = "Best quality (on the settings page) may meet the limit.";

const char* KindName(RowKind kind) {
  switch (kind) {
    case RowKind::Title:
      return "title";
    case RowKind::Text:
      return "text";
    case RowKind::Number:
      return "number";
    case RowKind::Member:
      return "member";
    case RowKind::List:
      return "list";
    case RowKind::ParameterError:
      break;
  }
  return "error";
}

// The page's answers to the save's questions, asked before the save: the details as the form
// left them, the entry in the session's folder, any file left there replaced.
class PageAsker : public SaveAsker {
 public:
  explicit PageAsker(const std::vector<std::string>& answers) : answers_(answers) {}

  DetailsAnswer EntryDetails(const WorkState& s) override {
    if (const std::string refusal = EntryFormRefusal(s); !refusal.empty()) {
      message = refusal;
      return {DetailsOutcome::Refused, {}};
    }
    const EntryNameResult named = ComposeEntryName(s, answers_);
    if (!named.Ok()) {
      message = named.message;
      return {DetailsOutcome::Refused, {}};
    }
    return {DetailsOutcome::Name, named.name};
  }
  std::optional<std::string> Destination(const std::string&, const std::string& proposed) override {
    return proposed;
  }
  bool Overwrite(const std::string&, const std::string&) override { return true; }
  void Refuse(const std::string& refusal) override { message = refusal; }

  std::string message;

 private:
  const std::vector<std::string>& answers_;
};

}  // namespace

FormView Session::EntryForm(bool anyStep) const {
  FormView f;
  if (!s_.HasPicture()) {
    f.refusal = "No image to save";
    return f;
  }
  if (!anyStep) f.refusal = OversizeMessage(*s_.WorkBitmap, s_.WidthLimit, s_.HeightLimit);
  if (f.refusal.empty()) f.refusal = EntryFormRefusal(s_);
  if (!f.refusal.empty()) return f;
  const kv::EntryForm form = BuildEntryForm(s_);
  f.title = form.title;
  for (const EntryRow& row : form.rows) {
    FormRow r;
    r.kind = KindName(row.kind);
    r.label = row.label;
    if (row.hasEdit) {
      r.text = row.editText;
      r.hint = row.placeholder;
    }
    if (row.hasCombo) {
      r.choices = row.choices;
      r.selected = row.selected;
      r.editable = row.editable;
    }
    f.rows.push_back(std::move(r));
  }
  f.focus = FirstRowNeedingInput(form);
  f.saveCaption = form.saveCaption;
  f.saveHint = form.saveHint;
  f.cancelCaption = form.cancelCaption;
  f.cancelHint = form.cancelHint;
  return f;
}

NameResult Session::EntryName(const std::vector<std::string>& answers) const {
  if (const std::string refusal = EntryFormRefusal(s_); !refusal.empty()) return {{}, refusal};
  const EntryNameResult named = ComposeEntryName(s_, answers);
  return named.Ok() ? NameResult{named.name, {}, -1} : NameResult{{}, named.message, named.row};
}

SaveResult Session::WriteEntry(const std::vector<std::string>& answers) {
  SaveResult result;
  PageAsker ask(answers);
  Workflow work(s_);
  const EntryChoice choice = work.ChooseEntry(ask);
  if (choice.outcome != SaveOutcome::Saved) {
    result.view.error = ask.message;
    return result;
  }
  EntryFileResult written;
  // A file of this name left in the folder is never the member's: it is replaced.
  result.view.error = Guarded(s_.PictureName, [&] {
    RemoveFile(choice.destination);
    written = work.WriteEntry(choice);
  });
  if (!result.view.error.empty()) return result;
  status_ = written.statusLine;
  if (!written.written) {
    result.view.error = written.overLimitMessage;
    if (written.bestMayMeetLimit) result.view.error.append(" ").append(BestQualityHint);
    return result;
  }
  // The writer keeps the bytes it wrote; the page downloads those.
  result.bytes = *written.bytes;
  RemoveFile(choice.destination);
  result.saved = true;
  result.copied = written.copied;
  result.fileName = FileNamePart(choice.destination);
  result.kb = written.kb;
  result.quality = written.quality;
  return result;
}

SaveResult Session::Save(const std::vector<std::string>& answers, bool anyStep) {
  SaveResult result;
  if (!s_.HasPicture() || (!anyStep && s_.Step != 5) || (anyStep && !s_.SettingsValid)) {
    if (!s_.HasPicture())
      result.view = WithError("No image to save");
    else
      result.view = CurrentView();
    return result;
  }
  // From any step, an oversized picture is fitted first, and taken back when no entry is made. A
  // held picture is only shown: the entry is made of its fit from the file, whatever its size.
  const size_t logBefore = s_.LogText.size();
  std::optional<FitForSave> fit;
  const std::optional<HeldPicture> heldBefore = held_, heldUndoBefore = heldUndo_;
  const BitmapPtr pictureBefore = s_.WorkBitmap, undoBefore = s_.UndoBitmap;
  const bool undoAvailableBefore = s_.UndoAvailable;
  const std::string error = Guarded(s_.PictureName, [&] {
    if (anyStep && held_) {
      // The window's undo copy is then the oversized picture, which undo in step 5 never puts
      // back; a held one has no such copy to keep.
      FitHeldPicture(std::nullopt);
      s_.UndoBitmap = std::make_shared<Bitmap>();
      heldUndo_.reset();
    } else if (anyStep) {
      fit.emplace(s_);
    }
  });
  if (error.empty())
    result = WriteEntry(answers);
  else
    result.view.error = error;
  if (result.saved)
    SetStep(StepRow::Step5AfterSave);
  else if (fit)
    fit->TakeBack();
  else if (heldBefore && !held_) {
    s_.WorkBitmap = pictureBefore;
    s_.UndoBitmap = undoBefore;
    s_.UndoAvailable = undoAvailableBefore;
    held_ = heldBefore;
    heldUndo_ = heldUndoBefore;
  }
  for (size_t at = logBefore; at < s_.LogText.size();) {
    const size_t end = s_.LogText.find(LineBreak, at);
    result.logLines.push_back(s_.LogText.substr(at, end - at));
    at = end == std::string::npos ? s_.LogText.size() : end + std::string(LineBreak).size();
  }
  result.view = WithError(std::string(result.view.error));
  return result;
}

}  // namespace kv::web
