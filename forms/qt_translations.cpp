#include "forms/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>

namespace brenvik {

void QtTranslations::Use(const std::string& code) {
  if (code == code_) return;
  code_ = code;
  if (installed_) QCoreApplication::removeTranslator(&translator_);
  installed_ = false;
  // qtbase_<code>.qm holds the texts of Qt's widgets and dialogs; English,
  // Qt's own language, has no such file.
  const QString name = QStringLiteral("qtbase_") + QString::fromStdString(code);
  if (translator_.load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installed_ = QCoreApplication::installTranslator(&translator_);
  }
}

}  // namespace brenvik
