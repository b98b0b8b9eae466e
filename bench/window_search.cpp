// Times the main window's search without a screen: builds the program's
// windows on Qt's offscreen platform with the tests' scripted prompter, makes
// FOLDER the work folder, answers the search dialog with TEXT and runs Find
// until the window has shown the run's end. The hit list opens with the search
// and fills as it runs, as it does for a user. Prints the best of ROUNDS runs.
// With --hit-list it then times sorting the hit list by each column and
// filtering it, and measures the heap the list holds per hit; before that it
// shows the report as the display command does (scrolled to its end), and it
// prints the program's peak memory per hit, as /usr/bin/time -v sees it, both
// after the report and after the sorts. With --index the
// searches use a collection index of their own (made by the first round) and
// every round prints how long the hit list took to show its first rows and
// the whole search; --first-rows prints the same without an index.
//
//   window_search FOLDER TEXT [ROUNDS] [--hit-list] [--index] [--first-rows]
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <string>
#include <utility>

#include "core/index/index_database.h"
#include "core/program_state.h"
#include "core/text/file_names.h"
#include "forms/hit_table_model.h"
#include "forms/program_windows.h"
#include "forms/report_view.h"
#include "forms/result_window.h"
#include "tests/forms/fake_prompter.h"

#if defined(BRENVIK_JEMALLOC)
#include <jemalloc/jemalloc.h>
#endif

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

// Bytes the heap has handed out and not taken back: jemalloc's count of
// them (refreshed first), or, on the C library's allocator, the arenas'
// blocks and the large blocks mapped on their own.
std::size_t HeapInUse() {
#if defined(BRENVIK_JEMALLOC)
  std::uint64_t epoch = 1;
  std::size_t epoch_length = sizeof epoch;
  mallctl("epoch", &epoch, &epoch_length, &epoch, epoch_length);
  std::size_t allocated = 0;
  std::size_t length = sizeof allocated;
  if (mallctl("stats.allocated", &allocated, &length, nullptr, 0) != 0) return 0;
  return allocated;
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// Seconds that ACT takes, with the window's events after it (the repaint of
// the rows shown).
template <typename Act>
double SecondsOf(Act act) {
  QElapsedTimer clock;
  clock.start();
  act();
  QApplication::processEvents();
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// The most memory the process has held (VmHWM, the peak resident set), in
// bytes; 0 where the system does not tell it.
std::size_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

void PrintPeakPerHit(const char* when, double hits) {
  const std::size_t peak = PeakResidentBytes();
  std::printf("memory: peak %.1f MB %s, %.1f bytes per hit\n", static_cast<double>(peak) / 1e6,
              when, static_cast<double>(peak) / hits);
}

// Opens the report as the display command does, pages to its end and closes
// it; prints how long it took to show and the heap it held per hit.
void MeasureReport(brenvik::ProgramWindows& windows, brenvik::testing::FakePrompter& prompter,
                   double hits) {
  auto* display = windows.HauptForm.findChild<QAction*>(QStringLiteral("MenuItemAnzeigen"));
  if (display == nullptr || !display->isEnabled()) {
    std::printf("report: nothing to show\n");
    return;
  }
  const std::size_t before = HeapInUse();
  std::size_t shown = before;
  double to_end = 0;
  QElapsedTimer clock;
  prompter.modal_answers.push_back([&](QDialog& dialog) {
    QApplication::processEvents();
    shown = HeapInUse();
    auto* view = windows.TextForm.TextFeld();
    to_end = SecondsOf([&] { view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum()); });
    return dialog.result();
  });
  clock.start();
  display->trigger();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
  std::printf("report: shown and closed in %.3f s (to its end %.3f s); heap per hit %.1f bytes\n",
              seconds, to_end, static_cast<double>(shown - before) / hits);
}

// Sorts and filters the filled hit list as a user would, prints each time
// and the longest, then the heap the list holds per hit.
void MeasureHitList(brenvik::ProgramWindows& windows, const std::string& base) {
  brenvik::HitListWindow& list = windows.HitList;
  brenvik::HitTableModel& hits = list.hits();
  auto* table = list.findChild<QTableView*>(QStringLiteral("HitTable"));
  auto* filter = list.findChild<QLineEdit*>(QStringLiteral("HitFilter"));
  const auto rows = static_cast<double>(hits.total());
  if (table == nullptr || filter == nullptr || rows == 0) {
    std::printf("hit list: no rows\n");
    return;
  }
  QApplication::processEvents();
  const std::size_t filled = HeapInUse();

  double slowest_sort = 0;
  for (int column = 0; column < brenvik::HitTableModel::kColumnCount; ++column) {
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
      const double seconds = SecondsOf([&] { table->sortByColumn(column, order); });
      slowest_sort = std::max(slowest_sort, seconds);
      std::printf("hit list: sort by %s %s: %.3f s\n",
                  hits.headerData(column, Qt::Horizontal).toString().toLocal8Bit().constData(),
                  order == Qt::AscendingOrder ? "up" : "down", seconds);
    }
  }
  table->sortByColumn(brenvik::HitTableModel::kName, Qt::AscendingOrder);
  const std::size_t sorted_by_name = HeapInUse();

  double slowest_filter = 0;
  const auto time_filter = [&](const QString& text) {
    const double seconds = SecondsOf([&] { filter->setText(text); });
    slowest_filter = std::max(slowest_filter, seconds);
    std::printf("hit list: filter \"%s\" (%d rows): %.3f s\n", text.toLocal8Bit().constData(),
                hits.rowCount(), seconds);
  };
  // Typed key by key, then whole words, then emptied.
  const QString typed = QStringLiteral("dos.sys");
  for (int length = 1; length <= typed.size(); ++length) time_filter(typed.left(length));
  for (const char* text : {"com", "sektoren 1", "zzz", "dos 2 /", ""}) {
    time_filter(QString::fromLatin1(text));
  }
  table->sortByColumn(-1, Qt::AscendingOrder);
  QApplication::processEvents();

  // What the list holds is what goes when it is emptied, as at the next search.
  list.StartSearch(base);
  QApplication::processEvents();
  const std::size_t empty = HeapInUse();
  std::printf("hit list: %.0f rows; slowest sort %.3f s, slowest filter %.3f s\n", rows,
              slowest_sort, slowest_filter);
  std::printf("hit list: heap per hit %.1f bytes, %.1f bytes while sorted by name\n",
              static_cast<double>(filled - empty) / rows,
              static_cast<double>(sorted_by_name - empty) / rows);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: window_search FOLDER TEXT [ROUNDS] [--hit-list] [--index] [--first-rows]\n");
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
  bool measure_hit_list = false;
  bool use_index = false;
  bool show_first_rows = false;
  for (int k = 4; k < argc; ++k) {
    measure_hit_list = measure_hit_list || std::string(argv[k]) == "--hit-list";
    use_index = use_index || std::string(argv[k]) == "--index";
    show_first_rows = show_first_rows || std::string(argv[k]) == "--first-rows";
  }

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
  if (use_index) {
    brenvik::IndexOptions index;
    index.database_path = QDir(home.path()).filePath(QStringLiteral("index.sqlite")).toStdString();
    main_window.SetIndexOptions(index);
  }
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
    qint64 first_rows_ns = -1;
    const QMetaObject::Connection first_rows = QObject::connect(
        &windows.HitList.hits(), &QAbstractItemModel::rowsInserted, [&clock, &first_rows_ns] {
          if (first_rows_ns < 0) first_rows_ns = clock.nsecsElapsed();
        });
    clock.start();
    find->trigger();
    if (main_window.SearchRunning()) until_the_end.exec();
    const qint64 took = clock.elapsed();
    QObject::disconnect(first_rows);
    if (use_index || show_first_rows) {
      std::printf("round %d: first rows %.1f ms, whole search %.3f s\n", round + 1,
                  static_cast<double>(first_rows_ns) / 1e6, static_cast<double>(took) / 1000.0);
    }
    if (best_ms < 0 || took < best_ms) best_ms = took;
  }
  std::printf("window search %s: %lld images, %lld hits, best of %d: %.3f s\n",
              text.toLocal8Bit().constData(), static_cast<long long>(state->main.IMGCNT),
              static_cast<long long>(state->main.FUND), rounds,
              static_cast<double>(best_ms) / 1000.0);
  if (measure_hit_list) {
    const auto hits = static_cast<double>(std::max<std::int64_t>(1, state->main.FUND));
    PrintPeakPerHit("after the search", hits);
    MeasureReport(windows, prompter, hits);
    PrintPeakPerHit("with the report", hits);
    MeasureHitList(windows, state->main.WORK_DIR);
    PrintPeakPerHit("after the hit list's sorts", hits);
  }
  const bool unexpected = !prompter.calls.filter(QStringLiteral("error:")).isEmpty();
  if (unexpected) std::fprintf(stderr, "window_search: %s\n", qPrintable(prompter.calls.join('|')));
  return unexpected ? 1 : 0;
}
