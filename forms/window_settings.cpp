#include "forms/window_settings.h"

#include <QFile>
#include <QWidget>

#include "core/text/file_names.h"

namespace brenvik {
namespace {

QString Key(const QString& window_name, const char* value) {
  return window_name + QLatin1Char('/') + QLatin1String(value);
}

}  // namespace

QString WindowSettingsPath(const std::string& STAMMPFAD) {
  return QFile::decodeName(QByteArray::fromStdString(STAMMPFAD + kPathSeparator)) +
         QStringLiteral("brenvik-windows.ini");
}

WindowSettings::WindowSettings(const QString& file_path)
    : file_path_(file_path), file_(file_path, QSettings::IniFormat) {}

std::optional<WindowPlace> WindowSettings::Place(const QString& window_name) const {
  file_.sync();  // another program run may have written the file meanwhile
  bool ok[4] = {};
  const int x = file_.value(Key(window_name, "x")).toInt(&ok[0]);
  const int y = file_.value(Key(window_name, "y")).toInt(&ok[1]);
  const int width = file_.value(Key(window_name, "width")).toInt(&ok[2]);
  const int height = file_.value(Key(window_name, "height")).toInt(&ok[3]);
  if (!(ok[0] && ok[1] && ok[2] && ok[3]) || width <= 0 || height <= 0) return std::nullopt;
  return WindowPlace{QPoint(x, y), QSize(width, height)};
}

void WindowSettings::StorePlace(const QString& window_name, const QWidget& window) {
  // The normal place is the one worth keeping; a maximised window's size
  // says only how large the screen was.
  if (window.windowState() &
      (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) {
    return;
  }
  file_.setValue(Key(window_name, "x"), window.pos().x());
  file_.setValue(Key(window_name, "y"), window.pos().y());
  file_.setValue(Key(window_name, "width"), window.width());
  file_.setValue(Key(window_name, "height"), window.height());
  file_.sync();
}

bool WindowSettings::RestorePlace(const QString& window_name, QWidget& window) const {
  const std::optional<WindowPlace> place = Place(window_name);
  if (!place) return false;
  window.resize(place->size);
  window.move(place->corner);
  return true;
}

std::optional<QFont> WindowSettings::Font(const QString& window_name) const {
  file_.sync();
  const QString description = file_.value(Key(window_name, "font")).toString();
  QFont font;
  if (description.isEmpty() || !font.fromString(description)) return std::nullopt;
  return font;
}

void WindowSettings::StoreFont(const QString& window_name, const QFont& font) {
  file_.setValue(Key(window_name, "font"), font.toString());
  file_.sync();
}

bool WindowSettings::Flag(const QString& key, bool default_value) const {
  file_.sync();
  const QVariant value = file_.value(key);
  return value.isValid() ? value.toBool() : default_value;
}

void WindowSettings::StoreFlag(const QString& key, bool on) {
  file_.setValue(key, on);
  file_.sync();
}

QVariant WindowSettings::Value(const QString& key) const {
  file_.sync();
  return file_.value(key);
}

void WindowSettings::StoreValue(const QString& key, const QVariant& value) {
  file_.setValue(key, value);
  file_.sync();
}

}  // namespace brenvik
