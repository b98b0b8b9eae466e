// Times the main window's search without a screen: builds the program's
// windows on Qt's offscreen platform with the tests' scripted prompter, makes
// FOLDER the work folder, answers the search dialog with TEXT and runs Find
// until the window has shown the run's end. Prints the best of ROUNDS runs.
//
//   window_search FOLDER TEXT [ROUNDS]
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/program_state.h"
#include "core/text/file_names.h"
#include "forms/program_windows.h"
#include "tests/forms/fake_prompter.h"

namespace {

// The settings file of the home folder names the work folder, so that the
// first activation lists it as the program would at its start.
bool WriteSettings(const QString& home, const std::string& work_folder) {
  QFile settings(QDir(home).filePath(QStringLiteral("brenvik.cfg")));
  if (!settings.open(QIODevice::WriteOnly)) return false;
  const std::string text = work_folder + "\r\nen\r\n";
  return settings.write(text.data(), static_cast<qint64>(text.size())) ==
         static_cast<qint64>(text.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: window_search FOLDER TEXT [ROUNDS]\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(argv[1], error);
  if (error) {
    std::fprintf(stderr, "window_search: %s: %s\n", argv[1], error.message().c_str());
    return 2;
  }
  const QString text = QString::fromLocal8Bit(argv[2]);
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

  // A home folder of its own: the program reads and writes its settings there.
  QTemporaryDir home;
  if (!home.isValid() ||
      !WriteSettings(home.path(), brenvik::WithTrailingSeparator(brenvik::BytesFromPath(folder)))) {
    std::fprintf(stderr, "window_search: no home folder\n");
    return 2;
  }
  std::filesystem::current_path(home.path().toStdString());

  auto state = std::make_unique<brenvik::ProgramState>();
  brenvik::testing::FakePrompter prompter;
  brenvik::ProgramWindows windows(*state, prompter);
  brenvik::THauptForm& main_window = windows.HauptForm;
  main_window.show();
  QApplication::processEvents();  // the first activation lists the work folder
  auto* find = main_window.findChild<QAction*>(QStringLiteral("MenuItemFind"));
  if (find == nullptr || !find->isEnabled()) {
    std::fprintf(stderr, "window_search: nothing to search in %s\n", argv[1]);
    return 1;
  }

  qint64 best_ms = -1;
  for (int round = 0; round < rounds; ++round) {
    prompter.modal_answers.push_back([&windows, &text](QDialog& dialog) {
      windows.FindForm.EditFind()->setText(text);
      windows.FindForm.FindButton()->click();
      return dialog.result();
    });
    QEventLoop until_the_end;
    QObject::connect(&main_window, &brenvik::THauptForm::SearchEnded, &until_the_end,
                     &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    find->trigger();
    if (main_window.SearchRunning()) until_the_end.exec();
    const qint64 took = clock.elapsed();
    if (best_ms < 0 || took < best_ms) best_ms = took;
  }
  std::printf("window search %s: %lld images, %lld hits, best of %d: %.3f s\n",
              text.toLocal8Bit().constData(), static_cast<long long>(state->main.IMGCNT),
              static_cast<long long>(state->main.FUND), rounds,
              static_cast<double>(best_ms) / 1000.0);
  const bool unexpected = !prompter.calls.filter(QStringLiteral("error:")).isEmpty();
  if (unexpected) std::fprintf(stderr, "window_search: %s\n", qPrintable(prompter.calls.join('|')));
  return unexpected ? 1 : 0;
}
