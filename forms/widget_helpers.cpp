#include "forms/widget_helpers.h"

#include <QApplication>
#include <QStyle>

#include <QIcon>

namespace brenvik {

QFont PixelFont(const QStringList& families, int pixels, bool bold, bool italic) {
  QFont font;
  if (!families.isEmpty()) font.setFamilies(families);
  font.setPixelSize(pixels);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

QAction* MakeAction(QObject* parent, const char* name, const QKeySequence& shortcut,
                    const QString& icon) {
  auto* action = new QAction(parent);
  action->setObjectName(QString::fromLatin1(name));
  if (!icon.isEmpty()) action->setIcon(QIcon(icon));
  action->setIconVisibleInMenu(false);
  if (!shortcut.isEmpty()) action->setShortcut(shortcut);
  return action;
}

QString WithAccessKey(const QString& title) {
  QString text = title;
  text.replace(QLatin1Char('&'), QLatin1String("&&"));
  return QLatin1Char('&') + text;
}

QIcon DamagedMark() {
  return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
}

}  // namespace brenvik
