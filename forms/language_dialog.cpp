#include "forms/language_dialog.h"

#include <QComboBox>
#include <QFont>
#include <QShowEvent>
#include <QLabel>
#include <QPushButton>

#include "core/program_state.h"
#include "forms/enter_presses_button.h"
#include "forms/screen_fit.h"
#include "forms/widget_helpers.h"

namespace brenvik {
namespace {

constexpr int kWidth = 245;
constexpr int kHeight = 130;
// The dialog opens this far right of and below the main window's corner.
constexpr int kOffsetLeft = 200;
constexpr int kOffsetTop = 50;

}  // namespace

TCfgForm::TCfgForm(ProgramState& state, Prompter& /*prompter*/, QWidget* main_window)
    : QDialog(main_window), state_(state), main_window_(main_window) {
  FormCreate();
}

void TCfgForm::FormCreate() {
  setObjectName("CfgForm");
  setFixedSize(kWidth, kHeight);

  Label1_ = new QLabel(this);
  Label1_->setObjectName("Label1");
  Label1_->setFont(PixelFont({}, 13, true));
  Label1_->setGeometry(16, 19, 48, 17);

  ComboBox1_ = new QComboBox(this);
  ComboBox1_->setObjectName("ComboBox1");
  // A choice of the languages there are: nothing else can be typed in.
  ComboBox1_->setEditable(false);
  ComboBox1_->setFont(PixelFont({}, 13, false));
  ComboBox1_->setGeometry(16, 40, 212, 25);

  OkButton_ = new QPushButton(QStringLiteral("OK"), this);
  OkButton_->setObjectName("OkButton");
  OkButton_->setGeometry(16, 88, 83, 25);

  AbbrButton_ = new QPushButton(this);
  AbbrButton_->setObjectName("AbbrButton");
  AbbrButton_->setGeometry(136, 88, 92, 25);

  // Enter presses the button that has the focus, and OK from the choice box.
  for (QPushButton* button : {OkButton_, AbbrButton_}) {
    button->setAutoDefault(false);
    PressOnEnter(*button);
  }
  OkButton_->setDefault(true);
  setTabOrder(AbbrButton_, ComboBox1_);
  setTabOrder(ComboBox1_, OkButton_);

  connect(ComboBox1_, &QComboBox::currentTextChanged, this, &TCfgForm::ComboBox1Change);
  connect(OkButton_, &QPushButton::clicked, this, &TCfgForm::OkButtonClick);
  connect(AbbrButton_, &QPushButton::clicked, this, &TCfgForm::AbbrButtonClick);
}

void TCfgForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set up once per showing; a window restored by the system keeps its choice.
  if (!event->spontaneous()) FormActivate();
}

void TCfgForm::FormActivate() {
  if (main_window_ != nullptr) {
    move(main_window_->pos() + QPoint(kOffsetLeft, kOffsetTop));
  }
  KeepOnScreen(*this);
  SPRACHEEINSTELLEN();

  const Language& language = state_.language;
  {
    // Loading the box must not count as a choice of the user.
    const QSignalBlocker blocker(ComboBox1_);
    ComboBox1_->clear();
    for (const std::string& name : language.SPRACHLISTE()) {
      ComboBox1_->addItem(QString::fromStdString(name));
    }
    int selected = -1;
    if (language.SPRACHE() == "de") selected = 0;
    if (language.SPRACHE() == "en") selected = 1;
    if (selected >= ComboBox1_->count()) selected = -1;
    ComboBox1_->setCurrentIndex(selected);
  }
  SPR_ = language.SPRACHE();
  // The choice is what the dialog is for; Escape closes it as Cancel does.
  ComboBox1_->setFocus();
}

void TCfgForm::SPRACHEEINSTELLEN() {
  const Language& language = state_.language;
  Label1_->setText(QString::fromStdString(language.Text(TextTable::S_LAB, 1)));
  Label1_->adjustSize();
  AbbrButton_->setText(QString::fromStdString(language.Text(TextTable::S_LAB, 2)));
  setWindowTitle(QString::fromStdString(language.Text(TextTable::S_LAB, 3)));
}

void TCfgForm::ComboBox1Change(const QString& text) {
  if (text == QLatin1String("Deutsch")) SPR_ = "de";
  if (text == QLatin1String("English")) SPR_ = "en";
}

void TCfgForm::OkButtonClick() {
  state_.language.SetSPRACHE(SPR_);
  accept();
}

void TCfgForm::AbbrButtonClick() { reject(); }

}  // namespace brenvik
