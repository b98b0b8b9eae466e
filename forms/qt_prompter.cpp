#include "forms/qt_prompter.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include "lang/language_tables.h"

namespace brenvik {

QString ErrorCaption(const Language& language) {
  return QString::fromStdString(language.Text(TextTable::H_MSG, 7));
}

QString WarningCaption(const Language& language) {
  return QString::fromStdString(language.Text(TextTable::H_MSG, 8));
}

void QtPrompter::ShowError(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, ErrorCaption(language_), text, QMessageBox::Ok);
}

bool QtPrompter::ShowErrorWithCheckBox(QWidget* parent, const QString& text,
                                       const QString& check_box_text) {
  QMessageBox box(QMessageBox::Critical, ErrorCaption(language_), text, QMessageBox::Ok, parent);
  auto* check_box = new QCheckBox(check_box_text, &box);
  check_box->setObjectName(QStringLiteral("NoMoreMessages"));
  box.setCheckBox(check_box);  // the box takes it
  box.exec();
  return check_box->isChecked();
}

void QtPrompter::ShowWarning(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, WarningCaption(language_), text, QMessageBox::Ok);
}

bool QtPrompter::AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::warning(parent, WarningCaption(language_), text,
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
