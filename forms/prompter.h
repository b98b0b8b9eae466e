// Every modal box and system dialog the windows show goes through this
// interface, so that tests can answer them without a screen. The program passes
// one QtPrompter to each window; tests pass a scripted fake.
#pragma once

#include <QFont>
#include <QString>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace brenvik {

class Prompter {
 public:
  virtual ~Prompter() = default;

  // Error box (error caption and icon) with one OK button; returns when closed.
  virtual void ShowError(QWidget* parent, const QString& text) = 0;
  // Error box with one OK button and, below the text, an unticked check box
  // captioned CHECK_BOX_TEXT; returns when closed, true when the box was ticked.
  virtual bool ShowErrorWithCheckBox(QWidget* parent, const QString& text,
                                     const QString& check_box_text) = 0;
  // Warning box with one OK button.
  virtual void ShowWarning(QWidget* parent, const QString& text) = 0;
  // Warning box with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;

  // Folder chooser without title, opening at START_FOLDER; empty when cancelled.
  virtual QString ChooseFolder(QWidget* parent, const QString& start_folder) = 0;
  // Save dialog starting with SUGGESTED_PATH (folder and name), one filter
  // (e.g. "Text (*.txt)"), DEFAULT_SUFFIX added to a name typed without one,
  // asking before an existing file is replaced. Empty when cancelled.
  virtual QString ChooseSaveFile(QWidget* parent, const QString& suggested_path,
                                 const QString& filter, const QString& default_suffix) = 0;
  // Font dialog loaded with INITIAL; nothing when cancelled.
  virtual std::optional<QFont> ChooseFont(QWidget* parent, const QFont& initial) = 0;
  // Print dialog for PRINTER; false when cancelled.
  virtual bool ChoosePrinter(QWidget* parent, QPrinter& printer) = 0;

  // Opens a document (the help PDF) with the desktop's viewer; false on failure.
  virtual bool OpenDocument(const QString& path) = 0;

  // Shows one of the program's own windows modally and returns its result.
  virtual int RunModal(QDialog& dialog) = 0;
};

}  // namespace brenvik
