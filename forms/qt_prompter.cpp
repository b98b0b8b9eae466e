#include "forms/qt_prompter.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

namespace brenvik {
namespace {

// Qt translates these texts for its error message window, with a colon after
// them; a caption goes without. Untranslated (English), the plain caption is
// kept.
QString QtErrorMessageText(const char* source, const char* english) {
  QString text = QCoreApplication::translate("QErrorMessage", source);
  if (text == QLatin1String(source)) return QLatin1String(english);
  if (text.endsWith(QLatin1Char(':'))) text.chop(1);
  return text.trimmed();
}

}  // namespace

QString ErrorCaption() { return QtErrorMessageText("Critical Error:", "Error"); }

QString WarningCaption() { return QtErrorMessageText("Warning:", "Warning"); }

void QtPrompter::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, ErrorCaption(), text, QMessageBox::Ok);
}

void QtPrompter::ShowWarning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, WarningCaption(), text, QMessageBox::Ok);
}

bool QtPrompter::AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::warning(parent, WarningCaption(), text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString QtPrompter::ChooseFolder(QWidget* parent, const QString& start_folder) {
  return QFileDialog::getExistingDirectory(parent, QString(), start_folder);
}

QString QtPrompter::ChooseSaveFile(QWidget* parent, const QString& suggested_path,
                                   const QString& filter, const QString& default_suffix) {
  QFileDialog dialog(parent, QString(), suggested_path, filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setDefaultSuffix(default_suffix);
  dialog.selectFile(suggested_path);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().constFirst();
}

std::optional<QFont> QtPrompter::ChooseFont(QWidget* parent, const QFont& initial) {
  bool accepted = false;
  const QFont font = QFontDialog::getFont(&accepted, initial, parent);
  if (!accepted) return std::nullopt;
  return font;
}

bool QtPrompter::ChoosePrinter(QWidget* parent, QPrinter& printer) {
  QPrintDialog dialog(&printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool QtPrompter::OpenDocument(const QString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

int QtPrompter::RunModal(QDialog& dialog) { return dialog.exec(); }

}  // namespace brenvik
