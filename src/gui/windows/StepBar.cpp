// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/StepBar.h"

#include "windows/FittedDisplay.h"
#include "windows/MainForm.h"
#include "windows/RequestForm.h"
#include "workflow/StepFlow.h"

namespace kv {

namespace {
constexpr int StepBarMinimumWidth = 630;
}  // namespace

void SetStep(int step, const std::string& prompt, const std::string& caption1,
             const std::string& caption2, const std::string& caption3, const std::string& hint1,
             const std::string& hint2, const std::string& hint3) {
  TMainForm& form = MainForm();
  form.State.Step = step;
  PlaceLabel(form.Label1, prompt, 20, 15, 350, 30, clBlack);
  KvButton* buttons[3] = {form.Button1, form.Button2, form.Button3};
  const std::string* captions[3] = {&caption1, &caption2, &caption3};
  const std::string* hints[3] = {&hint1, &hint2, &hint3};
  const int lefts[3] = {380, 450, 520};
  for (int i = 0; i < 3; ++i) {
    SetHint(buttons[i], *hints[i]);
    if (*captions[i] == "*")
      buttons[i]->hide();
    else
      PlaceButton(buttons[i], *captions[i], lefts[i], 15, 50, 25, clBlack, ModalResult::None);
  }
  form.Panel1->show();
  // The keyboard follows the step: Return or Space presses its first button, never a button of the
  // step before that happens to sit in the same place.
  for (KvButton* b : buttons)
    if (!b->isHidden()) {
      b->setFocus(Qt::OtherFocusReason);
      break;
    }
  // Once the step buttons show, the window never hides one: step 2's widest ends at 610.
  form.setMinimumWidth(StepBarMinimumWidth);
}

void SetStep(StepRow row) {
  const StepRowText& r = TextOf(row);
  EnterRow(State(), row);
  if (!State().AfterSave) ForgetEntry();
  SetStep(r.step, r.prompt, r.captions[0], r.captions[1], r.captions[2], r.hints[0], r.hints[1],
          r.hints[2]);
}

void EnterStep2() {
  SetStep(StepRow::Step2);
  TMainForm& form = MainForm();
  SetBounds(form.Button2, 440, 15, 80, 25);
  SetBounds(form.Button3, 530, 15, 80, 25);
}

void ShowSaved() {
  SetStep(StepRow::Step5AfterSave);
  Redraw();
  Info();
}

void Step1BySettings() {
  SetStep(Step1Row(State()));
}

void ReportStatus(const std::string& line) {
  MainForm().SetStatusText(line);
  State().AddToLog(line);
}

void AddToLog(const std::string& line) {
  State().AddToLog(line);
}

}  // namespace kv
