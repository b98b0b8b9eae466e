// A scripted prompter for window tests: answers come from queues, every call is
// recorded, and a call with no answer queued fails the test instead of blocking.
#pragma once

#include <QDialog>
#include <QFont>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "forms/prompter.h"

namespace brenvik::testing {

class FakePrompter : public Prompter {
 public:
  // Answers, taken front first.
  std::deque<bool> yes_no_answers;
  // Whether the check box of the next error box that offers one is ticked;
  // left unticked when none is queued.
  std::deque<bool> check_box_answers;
  std::deque<QString> folder_answers;      // empty string = cancelled
  std::deque<QString> save_file_answers;   // empty string = cancelled
  std::deque<std::optional<QFont>> font_answers;
  // Each print answer may set up the printer (e.g. PDF output) and returns
  // false to cancel.
  std::deque<std::function<bool(QPrinter&)>> printer_answers;
  // Each modal answer works on the shown dialog (after it has been shown and
  // activated) and returns the dialog's result; the dialog is then hidden.
  std::deque<std::function<int(QDialog&)>> modal_answers;
  bool open_document_result = true;

  // What was asked, in order, e.g. "error:unknown size".
  QStringList calls;
  QString last_folder_start;
  std::optional<QFont> last_font_initial;
  QString last_save_suggestion;
  QString last_save_filter;
  QString last_save_suffix;
  QStringList opened_documents;
  // The check box captions offered, one per error box that had one.
  QStringList check_box_texts;
  // Called while an error box with a check box is open, as a user would act
  // then (for instance press the main window's Cancel).
  std::function<void()> while_error_box_open;

  void ShowError(QWidget*, const QString& text) override { calls << "error:" + text; }
  bool ShowErrorWithCheckBox(QWidget*, const QString& text,
                             const QString& check_box_text) override {
    calls << "error:" + text;
    check_box_texts << check_box_text;
    if (while_error_box_open) while_error_box_open();
    if (check_box_answers.empty()) return false;
    const bool ticked = check_box_answers.front();
    check_box_answers.pop_front();
    return ticked;
  }
  void ShowWarning(QWidget*, const QString& text) override { calls << "warning:" + text; }
  bool AskYesNo(QWidget*, const QString& text) override {
    calls << "yesno:" + text;
    if (yes_no_answers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return false;
    }
    const bool answer = yes_no_answers.front();
    yes_no_answers.pop_front();
    return answer;
  }
  QString ChooseFolder(QWidget*, const QString& start_folder) override {
    calls << "folder";
    last_folder_start = start_folder;
    return Take(folder_answers, "folder chooser");
  }
  QString ChooseSaveFile(QWidget*, const QString& suggested_path, const QString& filter,
                         const QString& default_suffix) override {
    calls << "save";
    last_save_suggestion = suggested_path;
    last_save_filter = filter;
    last_save_suffix = default_suffix;
    return Take(save_file_answers, "save dialog");
  }
  std::optional<QFont> ChooseFont(QWidget*, const QFont& initial) override {
    calls << "font";
    last_font_initial = initial;
    if (font_answers.empty()) {
      ADD_FAILURE() << "unexpected font dialog";
      return std::nullopt;
    }
    auto answer = font_answers.front();
    font_answers.pop_front();
    return answer;
  }
  bool ChoosePrinter(QWidget*, QPrinter& printer) override {
    calls << "print";
    if (printer_answers.empty()) {
      ADD_FAILURE() << "unexpected print dialog";
      return false;
    }
    auto answer = printer_answers.front();
    printer_answers.pop_front();
    return answer(printer);
  }
  bool OpenDocument(const QString& path) override {
    calls << "open:" + path;
    opened_documents << path;
    return open_document_result;
  }
  int RunModal(QDialog& dialog) override {
    calls << "modal:" + dialog.objectName();
    if (modal_answers.empty()) {
      ADD_FAILURE() << "unexpected modal window " << dialog.objectName().toStdString();
      return QDialog::Rejected;
    }
    auto answer = modal_answers.front();
    modal_answers.pop_front();
    dialog.show();  // shows and activates it the way exec() would
    const int result = answer(dialog);
    dialog.hide();
    return result;
  }

 private:
  QString Take(std::deque<QString>& answers, const char* what) {
    if (answers.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return QString();
    }
    QString answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace brenvik::testing
