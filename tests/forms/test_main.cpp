// Window tests run without a screen, on Qt's offscreen platform, with one
// screen of 1280 x 1024 pixels. BRENVIK_TEST_SCREEN_SCALE=2 lets the desktop
// scale every window by 200 %, as on a small high-resolution screen.
#include <QApplication>
#include <QByteArray>
#include <QTemporaryFile>
#include <algorithm>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  const int scale = std::max(1, qEnvironmentVariableIntValue("BRENVIK_TEST_SCREEN_SCALE"));
  // The platform reads its screens from this file once, as the application starts.
  QTemporaryFile screens;
  if (!screens.open()) return 2;
  screens.write(QByteArray(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": 1280,)"
                           R"( "height": 1024, "logicalBaseDpi": 96, "logicalDpi": )") +
                QByteArray::number(96 * scale) + "}]}");
  screens.flush();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
