// Windows stay inside the screen's available area, also when the desktop
// scales them up.
#include "forms/screen_fit.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "forms/program_windows.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

TEST(FitIntoAreaTest, ShrinksToTheAreaThenMovesLeftAndUpAsFarAsNeeded) {
  const QRect area(0, 0, 640, 480);  // a 1280 x 1024 screen at 200 %, less a panel
  const QMargins frame(1, 30, 1, 1);
  struct Case {
    const char* what;
    QPoint corner;
    QSize size;
    QRect expected;  // corner and size
  };
  const Case cases[] = {
      {"fits: stays", {70, 40}, {300, 200}, {70, 40, 300, 200}},
      {"fits exactly at the edge", {338, 249}, {300, 200}, {338, 249, 300, 200}},
      {"over the right edge: moves left", {400, 40}, {300, 200}, {338, 40, 300, 200}},
      {"over the bottom: moves up", {70, 300}, {300, 200}, {70, 249, 300, 200}},
      {"result window: shrinks to the area", {70, 40}, {850, 600}, {0, 0, 638, 449}},
      {"left of and above the area: moves in", {-50, -20}, {300, 200}, {0, 0, 300, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect place = FitIntoArea(c.corner, c.size, frame, area);
    EXPECT_EQ(place, c.expected);
    const QRect outer(place.topLeft(), place.size().grownBy(frame));
    EXPECT_TRUE(area.contains(outer)) << outer.x() << "," << outer.y() << " " << outer.width()
                                      << "x" << outer.height();
  }
  // An area that does not start at 0, 0 (a second screen, a panel at the top).
  EXPECT_EQ(FitIntoArea({0, 0}, {300, 200}, frame, QRect(1280, 24, 800, 600)),
            QRect(1280, 24, 300, 200));
}

// Shows every window of the program the way the program does and returns
// the frames that leave the available area, e.g. "TextForm", and those that
// cover the main window's Cancel button ("HitListWindow over Cancel").
QStringList WindowsOffTheScreen() {
  testing::TempFolder home;
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(home.path());
  QStringList off;
  {
    ProgramState state;
    testing::FakePrompter prompter;
    ProgramWindows windows(state, prompter);
    const QRect area = windows.HauptForm.screen()->availableGeometry();
    // Where the main window's Cancel button shows during a search; the hit
    // list and the report may be open then, and must leave it in sight.
    QRect cancel;
    const auto check = [&](QWidget& window) {
      if (!area.contains(window.frameGeometry())) off << window.objectName();
      const bool open_during_a_search = &window == &windows.HitList || &window == &windows.TextForm;
      if (open_during_a_search && window.frameGeometry().intersects(cancel)) {
        off << window.objectName() + " over Cancel";
      }
    };
    windows.HauptForm.show();
    windows.HauptForm.FormActivate();
    const auto* cancel_button = windows.HauptForm.findChild<QWidget*>("CancelSearchButton");
    cancel = QRect(cancel_button->mapToGlobal(QPoint(0, 0)), cancel_button->size());
    check(windows.HauptForm);
    windows.HitList.ShowWindow();
    check(windows.HitList);
    // The list still shows lines; it is the part that gave up height.
    const auto* list = windows.HauptForm.findChild<QListWidget*>("PcList");
    if (list->height() < 100) off << "PcList";

    for (int k = 0; k < 4; ++k) {
      prompter.modal_answers.push_back([&](QDialog& dialog) {
        check(dialog);
        dialog.reject();
        return dialog.result();
      });
    }
    prompter.RunModal(windows.FindForm);
    prompter.RunModal(windows.CfgForm);
    prompter.RunModal(windows.InfoForm);
    prompter.RunModal(windows.TextForm);
  }
  std::filesystem::current_path(previous);
  return off;
}

// Runs the test named TEST once more in a process of its own whose screen is
// SCREEN (see test_main.cpp): the scale is fixed when the application starts.
void RunInChildProcess(const char* test, const QString& screen) {
  SCOPED_TRACE(screen.toStdString());
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("BRENVIK_TEST_SCREEN", screen);
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + test});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(PlaceBesideMainWindowTest, RightOfItElseLeftElseAsWideAsTheRoom) {
  const QRect area(0, 0, 640, 480);
  const QMargins frame(1, 30, 1, 1);
  struct Case {
    const char* what;
    QRect main_frame;
    QSize size;
    std::optional<QRect> expected;
  };
  const Case cases[] = {
      {"fits right", {20, 20, 322, 400}, {200, 300}, QRect(350, 20, 200, 300)},
      {"fits only left", {400, 20, 200, 400}, {300, 300}, QRect(90, 20, 300, 300)},
      {"neither: the wider side, as wide as it", {20, 20, 322, 400}, {880, 520},
       QRect(350, 0, 280, 449)},
      {"no room for the smallest width", {100, 20, 460, 400}, {880, 520}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<QRect> place = PlaceBesideMainWindow(c.main_frame, c.size, 240, frame, area);
    EXPECT_EQ(place, c.expected);
    if (!place) continue;
    const QRect outer(place->topLeft(), place->size().grownBy(frame));
    EXPECT_TRUE(area.contains(outer));
    EXPECT_FALSE(outer.intersects(c.main_frame));
  }
}

TEST(ScaledScreenTest, EveryWindowFitsA1280x1024ScreenAt200Percent) {
  if (qEnvironmentVariableIsSet("BRENVIK_TEST_SCREEN")) {
    // In the child process.
    const QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_EQ(WindowsOffTheScreen().join(", ").toStdString(), "")
        << "screen of " << screen->geometry().width() << " x " << screen->geometry().height();
    return;
  }
  // 640 x 512 window pixels; then the same less what a panel and the title
  // bars take on a desktop (offscreen windows have a frame of 1 pixel), where
  // the main window is too tall and its list must give up height.
  for (const char* screen : {"1280x1024@2", "1280x912@2"}) {
    RunInChildProcess("ScaledScreenTest.EveryWindowFitsA1280x1024ScreenAt200Percent", screen);
  }
}

}  // namespace
}  // namespace brenvik
