// The windows' places, sizes and fonts, kept across restarts in a file of its
// own beside the settings file "brenvik.cfg" (which keeps its two lines). Each
// window is stored under its name, so any window can use the same store.
#pragma once

#include <QFont>
#include <QPoint>
#include <QSettings>
#include <QSize>
#include <QString>
#include <QVariant>
#include <optional>
#include <string>

class QWidget;

namespace brenvik {

// STAMMPFAD followed by the separator and "brenvik-windows.ini".
QString WindowSettingsPath(const std::string& STAMMPFAD);

// Where a window stood: the corner of its frame (the point move() takes) and
// the size of its inside (what resize() takes).
struct WindowPlace {
  QPoint corner;
  QSize size;
};

class WindowSettings {
 public:
  // Reads and writes the INI file at FILE_PATH; a missing or unreadable file
  // reads as empty.
  explicit WindowSettings(const QString& file_path);

  const QString& file_path() const { return file_path_; }

  // The place stored for the window WINDOW_NAME; nothing when none is stored
  // or its size is not positive.
  std::optional<WindowPlace> Place(const QString& window_name) const;
  // Stores WINDOW's corner and size under WINDOW_NAME and writes the file. A
  // maximised, full-screen or minimised window keeps the place stored before.
  void StorePlace(const QString& window_name, const QWidget& window);
  // Moves and resizes WINDOW to the place stored for WINDOW_NAME; false when
  // there is none.
  bool RestorePlace(const QString& window_name, QWidget& window) const;

  // The font stored for WINDOW_NAME; nothing when none is stored.
  std::optional<QFont> Font(const QString& window_name) const;
  void StoreFont(const QString& window_name, const QFont& font);

  // A setting that is on or off, kept under KEY ("Group/name"); DEFAULT
  // when none is stored.
  bool Flag(const QString& key, bool default_value) const;
  void StoreFlag(const QString& key, bool on);

  // Any other value kept under KEY ("Group/name"); invalid when none is stored.
  QVariant Value(const QString& key) const;
  void StoreValue(const QString& key, const QVariant& value);

 private:
  QString file_path_;
  // Writing is best effort: a place that cannot be kept costs the user
  // nothing but the default place at the next start.
  mutable QSettings file_;
};

}  // namespace brenvik
