// The desktop program: the five windows, created once, and the event loop.
// The command line may name one folder or disk image to open at start.
#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "brenvik_version.h"
#include "core/program_state.h"
#include "forms/program_windows.h"
#include "forms/qt_prompter.h"
#include "forms/start_path.h"

namespace {

const char kHelp[] =
    "Usage: brenvik [IMAGE | FOLDER]\n"
    "\n"
    "The desktop program of Brenvik: finds Atari 8-bit files by name inside the\n"
    "disk images of a folder and of all folders below it (ATR, XFD, DCM, ATX and\n"
    "PRO images, gzip-compressed images, the images inside zip and 7z archives),\n"
    "shows every hit in the hit list and the report, and saves any file of an\n"
    "image to the PC.\n"
    "\n"
    "FOLDER becomes the work folder at start, as if opened with \"Open\n"
    "directory\". IMAGE is shown in the image contents window, its whole\n"
    "directory tree with format and file system, from which its files can be\n"
    "saved: a disk image, a gzip-compressed image, one image inside an archive\n"
    "named ARCHIVE/inner/path, or a zip or 7z archive, each of whose images gets\n"
    "a window of its own (the first 8). Without an argument the program starts\n"
    "with the work folder of its last run.\n"
    "\n"
    "The settings file brenvik.cfg (the work folder and the language, written\n"
    "by Quit) and brenvik-windows.ini (the windows' places and fonts) are kept\n"
    "in the current folder, where the help documents BRENVIK_HELP.pdf and\n"
    "BRENVIK_HELPen.pdf are looked for too. The menu entry starts the program\n"
    "through brenvik-start, which runs it in the user's own folder\n"
    "$XDG_DATA_HOME/brenvik (~/.local/share/brenvik), next to links to the\n"
    "installed help documents. The collection index is kept in\n"
    "$XDG_CACHE_HOME/brenvik/index.sqlite, as brenvik-find keeps it.\n"
    "\n"
    "Options:\n"
    "  --help      show this text\n"
    "  --version   show the version number\n"
    "\n"
    "Exit status: 0 when the main window has closed; 2 for wrong arguments.\n";

int Usage() {
  std::fputs("Usage: brenvik [IMAGE | FOLDER] (see --help)\n", stderr);
  return 2;
}

bool Is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

}  // namespace

int main(int argc, char** argv) {
  // Asked before the application is made, so that they need no screen.
  for (int i = 1; i < argc && !Is(argv[i], "--"); ++i) {
    if (Is(argv[i], "--help") || Is(argv[i], "-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (Is(argv[i], "--version")) {
      std::puts("brenvik " BRENVIK_VERSION);
      return 0;
    }
  }

  // Windows follow the screen's scale factor exactly, fractional ones too.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
      Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Brenvik"));
  QApplication::setApplicationVersion(QStringLiteral(BRENVIK_VERSION));
  // Lets the desktop match the windows with the desktop entry and its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("brenvik"));

  // What is left once Qt has taken its own options (-platform, -style, ...):
  // at most one path, which "--" lets begin with "-".
  std::string start_path;
  bool have_path = false;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    if (!options_end && Is(argv[i], "--")) {
      options_end = true;
      continue;
    }
    if ((!options_end && argv[i][0] == '-') || have_path) return Usage();
    start_path = argv[i];
    have_path = true;
  }

  auto state = std::make_unique<brenvik::ProgramState>();
  brenvik::QtPrompter prompter(state->language);
  // The main window first; closing it ends the event loop.
  brenvik::ProgramWindows windows(*state, prompter);
  // Searches keep the collection index in the user's cache folder.
  windows.HauptForm.SetIndexOptions(brenvik::IndexOptions{});
  brenvik::StartPathOpener opener(*state, prompter, windows.HauptForm);
  windows.HauptForm.show();
  // After the window's first activation (queued by its showing), so that the
  // path's folder replaces the one of the settings file and a box about the
  // path appears above the window.
  if (have_path) QTimer::singleShot(0, &windows.HauptForm, [&] { opener.Open(start_path); });
  return application.exec();
}
