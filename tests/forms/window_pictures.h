// Pictures of windows for a person to look at: saved in BRENVIK_GRAB_DIR
// when it is set, else in the build's folder of window pictures.
#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace brenvik::testing {

inline void SaveWindowPicture(QWidget& window, const QString& name) {
  const QString folder = qEnvironmentVariableIsSet("BRENVIK_GRAB_DIR")
                             ? qEnvironmentVariable("BRENVIK_GRAB_DIR")
                             : QStringLiteral(BRENVIK_GRAB_FOLDER);
  QDir().mkpath(folder);
  const QImage picture = window.grab().toImage();
  EXPECT_FALSE(picture.isNull());
  EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
}

}  // namespace brenvik::testing
