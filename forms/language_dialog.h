// The language dialog: picks German or English; its only output is SPRACHE.
#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;

namespace brenvik {

class Prompter;
struct ProgramState;

class TCfgForm : public QDialog {
  Q_OBJECT

 public:
  TCfgForm(ProgramState& state, Prompter& prompter, QWidget* main_window);

  // Places the dialog, applies the language and loads the choice box; runs on
  // every showing.
  void FormActivate();
  // Sets the label, the Cancel button and the window caption.
  void SPRACHEEINSTELLEN();

  // The language code that OK would commit.
  const std::string& SPR() const { return SPR_; }

  QLabel* Label1() const { return Label1_; }
  QComboBox* ComboBox1() const { return ComboBox1_; }
  QPushButton* OkButton() const { return OkButton_; }
  QPushButton* AbbrButton() const { return AbbrButton_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void ComboBox1Change(const QString& text);
  void OkButtonClick();
  void AbbrButtonClick();

  ProgramState& state_;
  QWidget* main_window_;
  std::string SPR_;  // pending language code, at most 2 characters

  QLabel* Label1_ = nullptr;
  QComboBox* ComboBox1_ = nullptr;
  QPushButton* OkButton_ = nullptr;
  QPushButton* AbbrButton_ = nullptr;
};

}  // namespace brenvik
