// Window tests run without a screen, on Qt's offscreen platform, with one
// screen of 1280 x 1024 pixels. BRENVIK_TEST_SCREEN ("1280x1024@2": width x
// height @ scale) gives another screen, e.g. one whose desktop scales every
// window by 200 %.
#include <QApplication>
#include <QByteArray>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QString width = "1280", height = "1024", scale = "1";
  const QRegularExpressionMatch screen =
      QRegularExpression(R"(^(\d+)x(\d+)@(\d+)$)").match(qEnvironmentVariable("BRENVIK_TEST_SCREEN"));
  if (screen.hasMatch()) {
    width = screen.captured(1);
    height = screen.captured(2);
    scale = screen.captured(3);
  }
  // The platform reads its screens from this file once, as the application
  // starts. A logical resolution above the base one scales the windows.
  QTemporaryFile screens;
  if (!screens.open()) return 2;
  screens.write(QString(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": %1,)"
                        R"( "height": %2, "logicalBaseDpi": 96, "logicalDpi": %3}]})")
                    .arg(width, height, QString::number(96 * scale.toInt()))
                    .toUtf8());
  screens.flush();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
