// The search dialog: asks for the Atari file name to look for, checks the
// input as it is typed and completes it to name.extension on Find.
#pragma once

#include <QDialog>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace brenvik {

class Prompter;
struct ProgramState;

class TFindForm : public QDialog {
  Q_OBJECT

 public:
  TFindForm(ProgramState& state, Prompter& prompter, QWidget* main_window);

  // Places and empties the dialog and applies the language; runs on every showing.
  void FormActivate();
  // Sets the label, button and window captions in the current language.
  void SPRACHEEINSTELLEN();

  // The completed search text, a-z upper-cased; empty unless Find ended the dialog.
  std::string SUCHTXT() const;

  QLineEdit* EditFind() const { return EditFind_; }
  QPushButton* FindButton() const { return FindButton_; }
  QPushButton* AbbrButton() const { return AbbrButton_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void EditFindChange();
  void FindButtonClick();
  void AbbrButtonClick();

  ProgramState& state_;
  Prompter& prompter_;
  QWidget* main_window_;
  std::string SUCHTEXT_;  // the dialog's own completed text, set only by Find

  QLabel* StaticText1_ = nullptr;
  QLineEdit* EditFind_ = nullptr;
  QPushButton* FindButton_ = nullptr;
  QPushButton* AbbrButton_ = nullptr;
};

}  // namespace brenvik
