// The prompter of the real program: Qt's standard boxes and dialogs.
#pragma once

#include "forms/prompter.h"

namespace brenvik {

// The captions of the error and warning boxes: Qt's own texts, so that they
// follow the language of Qt's translation in force.
QString ErrorCaption();
QString WarningCaption();

class QtPrompter : public Prompter {
 public:
  void ShowError(QWidget* parent, const QString& text) override;
  void ShowWarning(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  QString ChooseFolder(QWidget* parent, const QString& start_folder) override;
  QString ChooseSaveFile(QWidget* parent, const QString& suggested_path, const QString& filter,
                         const QString& default_suffix) override;
  std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) override;
  bool ChoosePrinter(QWidget* parent, QPrinter& printer) override;
  bool OpenDocument(const QString& path) override;
  int RunModal(QDialog& dialog) override;
};

}  // namespace brenvik
