// The prompter of the real program: Qt's standard boxes and dialogs.
#pragma once

#include "forms/prompter.h"

namespace brenvik {

class Language;

// The captions of the error and warning boxes in the language in force.
QString ErrorCaption(const Language& language);
QString WarningCaption(const Language& language);

class QtPrompter : public Prompter {
 public:
  // The boxes take their captions from LANGUAGE, which the windows switch.
  explicit QtPrompter(const Language& language) : language_(language) {}

  void ShowError(QWidget* parent, const QString& text) override;
  bool ShowErrorWithCheckBox(QWidget* parent, const QString& text,
                             const QString& check_box_text) override;
  void ShowWarning(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  QString ChooseFolder(QWidget* parent, const QString& start_folder) override;
  QString ChooseSaveFile(QWidget* parent, const QString& suggested_path, const QString& filter,
                         const QString& default_suffix) override;
  std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
  bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
  bool OpenDocument(const QString& path) override;
  int RunModal(QDialog& dialog) override;

 private:
  const Language& language_;
};

}  // namespace brenvik
