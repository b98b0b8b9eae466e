#include "forms/search_dialog.h"

#include <algorithm>

#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>

#include "core/program_state.h"
#include "core/search/search_text.h"
#include "forms/enter_presses_button.h"
#include "forms/screen_fit.h"
#include "forms/prompter.h"

namespace brenvik {

TFindForm::TFindForm(ProgramState& state, Prompter& prompter, QWidget* main_window)
    : QDialog(main_window), state_(state), prompter_(prompter), main_window_(main_window) {
  setObjectName(QStringLiteral("FindForm"));
  setWindowIcon(QIcon(QStringLiteral(":/icons/brenvik.svg")));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  StaticText1_ = new QLabel(this);
  StaticText1_->setObjectName(QStringLiteral("StaticText1"));
  StaticText1_->setGeometry(14, 13, 88, 17);
  QFont label_font(QStringLiteral("Segoe UI Semibold"));
  label_font.setStyleHint(QFont::SansSerif);
  label_font.setPixelSize(14);
  label_font.setBold(true);
  StaticText1_->setFont(label_font);
  StaticText1_->setStyleSheet(QStringLiteral("color: black;"));

  EditFind_ = new QLineEdit(this);
  EditFind_->setObjectName(QStringLiteral("EditFind"));
  EditFind_->setGeometry(15, 32, 254, 28);
  QFont edit_font = EditFind_->font();
  edit_font.setPixelSize(15);
  EditFind_->setFont(edit_font);

  // Find is the default button: Enter in the field finds, as long as the
  // text is one Find takes (the button is disabled otherwise). Enter on the
  // Cancel button, when it has the focus, presses that one; Escape cancels.
  FindButton_ = new QPushButton(this);
  FindButton_->setObjectName(QStringLiteral("FindButton"));
  FindButton_->setGeometry(15, 77, 75, 25);
  FindButton_->setAutoDefault(false);
  FindButton_->setDefault(true);

  AbbrButton_ = new QPushButton(this);
  AbbrButton_->setObjectName(QStringLiteral("AbbrButton"));
  AbbrButton_->setGeometry(192, 77, 75, 25);
  AbbrButton_->setAutoDefault(false);
  PressOnEnter(*AbbrButton_);

  StaticText1_->setFocusPolicy(Qt::NoFocus);
  setTabOrder(EditFind_, FindButton_);
  setTabOrder(FindButton_, AbbrButton_);

  connect(EditFind_, &QLineEdit::textChanged, this, &TFindForm::EditFindChange);
  connect(FindButton_, &QPushButton::clicked, this, &TFindForm::FindButtonClick);
  connect(AbbrButton_, &QPushButton::clicked, this, &TFindForm::AbbrButtonClick);

  FormCreate();
}

void TFindForm::FormCreate() {
  setFixedSize(280, 125);
  EditFindChange();  // the empty field disables Find
  SPRACHEEINSTELLEN();
}

void TFindForm::FormActivate() {
  if (main_window_ != nullptr) move(main_window_->pos() + QPoint(200, 50));
  KeepOnScreen(*this);
  EditFind_->clear();
  EditFindChange();  // also when the field was empty already
  SUCHTEXT_.clear();
  SPRACHEEINSTELLEN();
  EditFind_->setFocus();
}

void TFindForm::SPRACHEEINSTELLEN() {
  const Language& language = state_.language;
  StaticText1_->setText(QString::fromStdString(language.Text(TextTable::F_LAB, 1)));
  // The label sizes itself to its text, so a wider stand-in font never cuts it.
  StaticText1_->resize(std::max(88, StaticText1_->sizeHint().width()), 17);
  FindButton_->setText(QString::fromStdString(language.Text(TextTable::F_LAB, 2)));
  AbbrButton_->setText(QString::fromStdString(language.Text(TextTable::F_LAB, 3)));
  setWindowTitle(QString::fromStdString(language.Text(TextTable::F_LAB, 4)));
}

std::string TFindForm::SUCHTXT() const { return brenvik::SUCHTXT(SUCHTEXT_); }

void TFindForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Set up once per showing; a window restored by the system is left as it is.
  if (!event->spontaneous()) FormActivate();
}

void TFindForm::EditFindChange() {
  const SearchInputCheck check = brenvik::EditFindChange(EditFind_->text().toStdString());
  for (int k : check.errors) {
    prompter_.ShowError(this, QString::fromStdString(state_.language.Text(TextTable::F_MSG, k)));
  }
  // The corrections were worked out on the whole input already; writing them
  // back must not start the check once more.
  const QSignalBlocker blocker(EditFind_);
  const QString corrected = QString::fromStdString(check.text);
  if (EditFind_->text() != corrected) EditFind_->setText(corrected);
  const int caret = static_cast<int>(
      QString::fromStdString(check.text.substr(0, check.caret)).size());
  EditFind_->setCursorPosition(std::min(caret, static_cast<int>(corrected.size())));
  FindButton_->setEnabled(check.find_enabled);
}

void TFindForm::FindButtonClick() {
  SUCHTEXT_ = CompleteSearchText(EditFind_->text().toStdString());
  accept();
}

void TFindForm::AbbrButtonClick() { reject(); }

}  // namespace brenvik
