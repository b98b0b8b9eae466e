// The desktop program: the five windows, created once, and the event loop.
#include <QApplication>
#include <QGuiApplication>
#include <memory>

#include "brenvik_version.h"
#include "core/program_state.h"
#include "forms/program_windows.h"
#include "forms/qt_prompter.h"

int main(int argc, char** argv) {
  // Windows follow the screen's scale factor exactly, fractional ones too.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brenvik"));
  QApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));
  // Lets the desktop match the windows with the desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("brenvik"));

  auto state = std::make_unique<brenvik::ProgramState>();
  brenvik::QtPrompter prompter(state->language);
  // The main window first; closing it ends the event loop.
  brenvik::ProgramWindows windows(*state, prompter);
  // Searches keep the collection index in the user's cache folder.
  windows.HauptForm.SetIndexOptions(brenvik::IndexOptions{});
  windows.HauptForm.show();
  return application.exec();
}
