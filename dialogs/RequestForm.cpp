#include "dialogs/RequestForm.h"

#include <QAbstractItemView>
#include <QFont>

#include "app/MainForm.h"
#include "app/Windows.h"
#include "config/TextRoutines.h"
#include "platform/Modal.h"
#include "platform/Pointer.h"

namespace kv {

namespace {
QFont TahomaFont(int pixels, bool bold) {
  QFont font("Tahoma");
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
}  // namespace

TRequestForm::TRequestForm(QWidget* parent) : KvDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFont(TahomaFont(13, false));
  for (int i = 0; i < 10; ++i) {
    Labels[i] = new QLabel(this);
    Labels[i]->setObjectName(QString("Label%1").arg(i + 1));
    Labels[i]->setFont(TahomaFont(i == 3 ? 12 : 13, true));
    Labels[i]->setTextFormat(Qt::PlainText);
    Labels[i]->setAlignment(i >= 4 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignTop);
    ComboBoxes[i] = new QComboBox(this);
    ComboBoxes[i]->setObjectName(QString("ComboBox%1").arg(i + 1));
    ComboBoxes[i]->setMaxVisibleItems(12);
    Edits[i] = new QLineEdit(this);
    Edits[i]->setObjectName(QString("Edit%1").arg(i + 1));
  }
  Button1 = new KvButton(this);
  Button2 = new KvButton(this);
  Button3 = new KvButton(this);
  int result = 6;
  for (KvButton* b : {Button1, Button2, Button3}) {
    b->setFont(TahomaFont(13, true));
    b->ModalResult = result;
    result = result == 6 ? 7 : 2;
  }
  Button1->setObjectName("Button1");
  Button2->setObjectName("Button2");
  Button3->setObjectName("Button3");
  Button1->setDefault(true);
  CheckBox1 = new QCheckBox(this);
  CheckBox2 = new QCheckBox(this);
  for (QCheckBox* c : {CheckBox1, CheckBox2}) c->setFont(TahomaFont(13, true));
}

void PrepareRequestForm(QWidget* form, const std::string& caption, int width, int height,
                        TColor color) {
  SetColor(form, color);
  form->setWindowTitle(Q(caption));
  QWidget* main = App().MainForm;
  const QRect m = main ? main->geometry() : QRect(0, 0, 0, 0);
  form->setFixedSize(width, height);
  form->setGeometry((m.width() - width) / 2 + m.left(), m.top() + 140, width, height);
  for (QObject* child : form->children())
    if (auto* control = qobject_cast<QWidget*>(child); control && !control->isWindow()) control->hide();
}

void PlaceLabel(QLabel* label, const std::string& caption, int left, int top, int width,
                int height, TColor fontColor) {
  label->setText(Q(caption));
  SetFontColor(label, fontColor);
  SetBounds(label, left, top, width, height);
  label->show();
}

void PlaceButton(KvButton* button, const std::string& caption, int left, int top, int width,
                 int height, TColor fontColor, int modalResult) {
  button->setText(Q(caption));
  SetFontColor(button, fontColor);
  SetBounds(button, left, top, width, height);
  button->ModalResult = modalResult;
  button->show();
}

void PlaceCheckBox(QCheckBox* checkBox, bool ticked, const std::string& caption, int left, int top,
                   int width, int height, TColor fontColor) {
  checkBox->setText(Q(caption));
  SetFontColor(checkBox, fontColor);
  checkBox->setChecked(ticked);
  SetBounds(checkBox, left, top, width, height);
  checkBox->show();
}

void PlaceComboBox(QComboBox* comboBox, const std::string& list, int left, int top, int width,
                   int height, TColor fontColor) {
  comboBox->clear();
  comboBox->setEditText(QString());
  SetFontColor(comboBox, fontColor);
  SetBounds(comboBox, left, top, width, height);
  for (const auto& item : SplitChoiceList(list)) comboBox->addItem(Q(item));
  comboBox->setCurrentIndex(0);
  comboBox->show();
}

void PlaceEdit(QLineEdit* edit, const std::string& text, int left, int top, int width, int height,
               TColor fontColor, int tabOrder) {
  edit->setText(Q(text));
  SetFontColor(edit, fontColor);
  SetBounds(edit, left, top, width, height);
  if (tabOrder > 0) {
    edit->setProperty("kvTabOrder", tabOrder);
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setReadOnly(false);
  } else {
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->setReadOnly(true);
  }
  edit->show();
}

void ShowError(const std::string& message) {
  TRequestForm* form = App().RequestForm;
  const int w = std::max(180, TextWidth(form->Label1(), message));
  PrepareRequestForm(form, "ERROR", w + 60, 150, PanelColor);
  PlaceLabel(form->Label1(), message, 20, 20, w + 20, 30, clBlack);
  PlaceButton(form->Button3, "accept", w / 2, 60, 60, 24, clBlack, 2);
  SetPointer(PointerShape::Default);
  ShowModal(*form);
}

int AskChoice(const std::string& message, const std::string& first, const std::string& second,
              const std::string& third) {
  TRequestForm* form = App().RequestForm;
  const int w = std::max(240, TextWidth(form->Label1(), message));
  PrepareRequestForm(form, "CONFIRM", w + 60, 150, PanelColor);
  PlaceLabel(form->Label1(), message, 20, 20, w + 20, 24, clBlack);
  if (!first.empty()) PlaceButton(form->Button1, first, w / 8 + 20, 60, 60, 24, clBlack, 6);
  if (!second.empty()) PlaceButton(form->Button2, second, w / 2, 60, 60, 24, clBlack, 7);
  if (!third.empty()) PlaceButton(form->Button3, third, w - 20 - w / 8, 60, 60, 24, clBlack, 2);
  SetPointer(PointerShape::Default);
  return ShowModal(*form);
}

void ShowInformation(const std::vector<std::string>& lines) {
  TRequestForm* form = App().RequestForm;
  int w = 180;
  std::string text;
  for (const std::string& line : lines) {
    w = std::max(w, TextWidth(form->Label1(), line));
    text += (text.empty() ? "" : "\n") + line;
  }
  const int h = 20 * int(lines.size()) + 10;
  PrepareRequestForm(form, "INFORMATION", w + 60, h + 90, PanelColor);
  PlaceLabel(form->Label1(), text, 20, 20, w + 20, h, clBlack);
  PlaceButton(form->Button3, "accept", w / 2, h + 30, 60, 24, clBlack, 2);
  SetPointer(PointerShape::Default);
  ShowModal(*form);
}

}  // namespace kv
