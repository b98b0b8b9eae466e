#include "forms/hit_list_window.h"
#include "forms/hit_collector.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFont>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QDateTime>
#include <QFontMetrics>
#include <QToolButton>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <algorithm>
#include <cstring>
#include <vector>
#include <set>
#include <random>
#include <numeric>

#include <gtest/gtest.h>

#include "core/index/duplicates.h"
#include "core/index/index_database.h"
#include "core/program_state.h"
#include "core/search/image_record.h"
#include "core/text/file_names.h"
#include "forms/hit_store.h"
#include "forms/hit_table_model.h"
#include "core/views/file_views.h"
#include "forms/file_view_window.h"
#include "forms/image_contents_window.h"
#include "forms/problem_table_model.h"
#include "forms/program_windows.h"
#include "tests/forms/program_windows_test_base.h"
#include "tests/helpers/archive_writer.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::ArchiveFile;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::TempFolder;
using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Each image is ready 15 ms after the one before, in list order, so that a
// run of forty images takes a good many of the window's 40 ms ticks.
Scan::ImageExaminer SlowExaminer() {
  struct Pace {
    std::mutex mutex;
    Clock::time_point start;
    int calls = 0;
  };
  auto pace = std::make_shared<Pace>();
  return [pace](const FolderHandle& folder, const PFILES& image, std::vector<ImageRecord>& out,
                const std::atomic<bool>* stop) {
    Clock::time_point ready;
    {
      std::lock_guard<std::mutex> lock(pace->mutex);
      if (pace->calls == 0) pace->start = Clock::now();
      ready = pace->start + std::chrono::milliseconds(15) * ++pace->calls;
    }
    while (Clock::now() < ready && !(stop != nullptr && stop->load())) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ExamineImageFile(folder, image, out, stop);
  };
}

// BYTES bytes counting up from FIRST: a file whose every byte tells where it is.
Bytes Content(std::size_t bytes, std::uint8_t first = 0) {
  Bytes content(bytes);
  for (std::size_t k = 0; k < bytes; ++k) content[k] = static_cast<std::uint8_t>(first + k);
  return content;
}

// A DOS 2 disk with DOS.SYS and NAME.EXT, one sector each.
Bytes SimpleDisk(const std::string& name, const std::string& extension) {
  return DiskImageBuilder::SingleDensity()
      .StoredFile(361, "DOS", "SYS", 0x42, 4, Content(100))
      .StoredFile(361, name, extension, 0x42, 5, Content(50))
      .Atr();
}

// A disk whose files hold known bytes: GAME.COM (300 bytes, three sectors) in
// the root, and UTIL/COPY.COM (200 bytes) in a MyDOS sub-directory.
const Bytes kGameBytes = Content(300, 7);
const Bytes kCopyBytes = Content(200, 99);
DiskImageBuilder ToolsDisk() {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "GAME", "COM", 0x42, 10, kGameBytes)
      .SubDirectory(361, "UTIL", 369)
      .StoredFile(369, "COPY", "COM", 0x42, 20, kCopyBytes);
  return disk;
}

QString Label(const fs::path& path) { return QString::fromStdString(BytesFromPath(path)); }

class HitListTest : public testing::ProgramWindowsTestBase {
 protected:

  THauptForm& Main() { return windows_->HauptForm; }
  HitListWindow& List() { return windows_->HitList; }
  QAction* MainAction(const char* name) { return Main().findChild<QAction*>(name); }
  // The searches use a collection index of their own.
  void UseIndex() {
    IndexOptions index;
    index.database_path = BytesFromPath(out_.path() / "index.sqlite");
    Main().SetIndexOptions(index);
  }
  QAction* ListAction(const char* name) { return List().findChild<QAction*>(name); }
  QTableView* HitTable() { return List().findChild<QTableView*>("HitTable"); }
  QTableView* ProblemTable() { return List().findChild<QTableView*>("ProblemTable"); }
  QLineEdit* Filter() { return List().findChild<QLineEdit*>("HitFilter"); }
  HitTableModel& Hits() { return List().hits(); }

  void AnswerSearchDialog(const QString& text) {
    prompter_.modal_answers.push_back([this, text](QDialog& dialog) {
      TFindForm& find = windows_->FindForm;
      if (text.isEmpty()) {
        find.AbbrButton()->click();
      } else {
        find.EditFind()->setText(text);
        find.FindButton()->click();
      }
      return dialog.result();
    });
  }
  void Search(const QString& text) {
    AnswerSearchDialog(text);
    MainAction("MenuItemFind")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Main().SearchRunning(); }, 10000));
  }

  // The rows as the table shows them, each row's cells joined by " | "
  // (as UTF-8, so that a failure shows them as text).
  Lines Rows() {
    Lines rows;
    for (int row = 0; row < Hits().rowCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < Hits().columnCount(); ++column) {
        cells << Hits().data(Hits().index(row, column)).toString();
      }
      rows.push_back(cells.join(" | ").toStdString());
    }
    return rows;
  }
  Lines Column(int column) {
    Lines cells;
    for (int row = 0; row < Hits().rowCount(); ++row) {
      cells.push_back(Hits().data(Hits().index(row, column)).toString().toStdString());
    }
    return cells;
  }
  Lines Problems() {
    Lines rows;
    ProblemTableModel& model = List().problems();
    for (int row = 0; row < model.rowCount(); ++row) {
      rows.push_back((model.data(model.index(row, 0)).toString() + " | " +
                      model.data(model.index(row, 1)).toString())
                         .toStdString());
    }
    return rows;
  }
  // Makes the hit named NAME in IMAGE the table's current row.
  void SelectHit(const QString& image, const QString& name) {
    for (int row = 0; row < Hits().rowCount(); ++row) {
      if (Hits().data(Hits().index(row, HitTableModel::kImage)).toString() == image &&
          Hits().data(Hits().index(row, HitTableModel::kName)).toString() == name) {
        HitTable()->setCurrentIndex(Hits().index(row, 0));
        return;
      }
    }
    ADD_FAILURE() << "no hit " << name.toStdString() << " in " << image.toStdString();
  }

};

// The list opens by itself when a search starts and fills while it runs, a
// batch per progress tick rather than a row per hit. Its rows stay when it is
// closed and opened again and when the report is shown, until the next search.
TEST_F(HitListTest, FillsWhileTheSearchRunsAndKeepsItsRowsUntilTheNextSearch) {
  constexpr int kImages = 40;
  const Bytes image = SimpleDisk("GAME", "COM");
  for (int n = 1; n <= kImages / 2; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    work_.Write("A" + number + ".ATR", image);
    work_.Write("SUB/B" + number + ".ATR", image);
  }
  StartIn();
  Main().show();
  EXPECT_FALSE(List().isVisible());

  int inserts = 0;
  QObject::connect(&Hits(), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
  Main().SetSearchExaminer(SlowExaminer());
  AnswerSearchDialog("dos.sys");
  QElapsedTimer run_time;
  run_time.start();
  MainAction("MenuItemFind")->trigger();
  ASSERT_TRUE(Main().SearchRunning());
  EXPECT_TRUE(List().isVisible());
  bool seen_part = false;
  while (Main().SearchRunning()) {
    QTest::qWait(5);
    const int rows = Hits().rowCount();
    if (rows > 0 && rows < kImages) seen_part = true;
  }
  EXPECT_TRUE(seen_part);
  EXPECT_LE(inserts, run_time.elapsed() / 40 + 3);
  EXPECT_LT(inserts, kImages);

  ASSERT_EQ(Hits().rowCount(), kImages);
  EXPECT_EQ(state_->main.FUND, kImages);
  EXPECT_EQ(Rows().front(), ".../ | A01.ATR |  | DOS.SYS | 1 Sektor | DOS 2");
  EXPECT_EQ(Rows().back(), ".../SUB/ | B20.ATR |  | DOS.SYS | 1 Sektor | DOS 2");
  EXPECT_EQ(List().findChild<QLabel*>("HitCount")->text(), "40 von 40 Funden");
  EXPECT_EQ(List().findChild<QTabWidget*>("HitTabs")->tabText(0), "Funde (40)");
  const Lines found = Rows();

  ListAction("CloseHitList")->trigger();
  EXPECT_FALSE(List().isVisible());
  MainAction("MenuItemHitList")->trigger();
  EXPECT_TRUE(List().isVisible());
  EXPECT_EQ(Rows(), found);
  // The report goes with its window; the hit list stays.
  prompter_.modal_answers.push_back([](QDialog& dialog) {
    dialog.reject();
    return dialog.result();
  });
  MainAction("MenuItemAnzeigen")->trigger();
  EXPECT_EQ(Rows(), found);
  // A search cancelled in its dialog does not start: the hits stay.
  Search("");
  EXPECT_EQ(Rows(), found);

  Main().SetSearchExaminer({});
  Search("game.com");
  ASSERT_EQ(Hits().rowCount(), kImages);
  EXPECT_EQ(Column(HitTableModel::kName), Lines(kImages, "GAME.COM"));
  EXPECT_TRUE(prompter_.modal_answers.empty());
}

// The columns: the folder as the report's folder lines show it (control bytes
// escaped), an archive's member as ARCHIVE/inner/path, the directory inside
// the image, the name, the size in the file system's unit, the file system.
TEST_F(HitListTest, ColumnsNameFolderImagePathSizeAndFileSystem) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  work_.Write("GAMES.ZIP",
              testing::ZipArchive({{"disks/ZORK.ATR", SimpleDisk("ZORK", "COM")}}));
  work_.Write(std::string("A\x01" "B/X.XFD"),
              DiskImageBuilder::SingleDensity().StoredFile(361, "X", "COM", 0x42, 4, {}).Xfd());
  StartIn();
  Search("*.com");
  EXPECT_EQ(Rows(), (Lines{
                        ".../ | TOOLS.ATR |  | GAME.COM | 3 Sektoren | MyDOS",
                        ".../ | TOOLS.ATR | UTIL | COPY.COM | 2 Sektoren | MyDOS",
                        ".../ | GAMES.ZIP/disks/ZORK.ATR |  | ZORK.COM | 1 Sektor | DOS 2",
                        ".../A\\x01B/ | X.XFD |  | X.COM | 1 Sektor | DOS 2",
                    }));
  EXPECT_EQ(Hits().headerData(HitTableModel::kPath, Qt::Horizontal).toString(), "Pfad im Image");

  // The language dialog's choice reaches the list's texts at once.
  state_->language.SetSPRACHE("en");
  state_->language.SPRACHEWAEHLEN();
  Main().SPRACHEEINSTELLEN();
  EXPECT_EQ(Column(HitTableModel::kSize),
            (Lines{"3 sectors", "2 sectors", "1 sector", "1 sector"}));
  EXPECT_EQ(Hits().headerData(HitTableModel::kPath, Qt::Horizontal).toString(), "Path in image");
  EXPECT_EQ(List().windowTitle(), "Hit list");
  EXPECT_EQ(MainAction("MenuItemHitList")->text(), "Hit list");
}

// Sorting by each column, both ways, and back to the order found; equal
// values keep the order of the sort before, so two clicks sort by two columns.
TEST_F(HitListTest, SortsByEveryColumn) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  work_.Write("b.atr", SimpleDisk("ALPHA", "COM"));
  work_.Write("SUB/A.ATR", SimpleDisk("BETA", "COM"));
  StartIn();
  Search("*.*");
  const Lines found = Rows();
  ASSERT_EQ(found.size(), 7);

  const struct {
    int column;
    Qt::SortOrder order;
    Lines wanted;
  } cases[] = {
      {HitTableModel::kName, Qt::AscendingOrder,
       {"ALPHA.COM", "BETA.COM", "COPY.COM", "DOS.SYS", "DOS.SYS", "GAME.COM", "UTIL>"}},
      {HitTableModel::kName, Qt::DescendingOrder,
       {"UTIL>", "GAME.COM", "DOS.SYS", "DOS.SYS", "COPY.COM", "BETA.COM", "ALPHA.COM"}},
      // Names compare without regard to case, as the folder list orders them.
      {HitTableModel::kImage, Qt::AscendingOrder,
       {"A.ATR", "A.ATR", "b.atr", "b.atr", "TOOLS.ATR", "TOOLS.ATR", "TOOLS.ATR"}},
      {HitTableModel::kFolder, Qt::DescendingOrder,
       {".../SUB/", ".../SUB/", ".../", ".../", ".../", ".../", ".../"}},
      {HitTableModel::kSize, Qt::AscendingOrder,
       {"1 Sektor", "1 Sektor", "1 Sektor", "1 Sektor", "2 Sektoren", "3 Sektoren", "8 Sektoren"}},
      {HitTableModel::kPath, Qt::DescendingOrder, {"UTIL", "", "", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    HitTable()->sortByColumn(c.column, c.order);
    int column = c.column;
    EXPECT_EQ(Column(column), c.wanted);
  }
  // By name, then by folder: within each folder the names stay sorted.
  HitTable()->sortByColumn(HitTableModel::kName, Qt::AscendingOrder);
  HitTable()->sortByColumn(HitTableModel::kFolder, Qt::AscendingOrder);
  EXPECT_EQ(Column(HitTableModel::kName), (Lines{"ALPHA.COM", "COPY.COM", "DOS.SYS",
                                                      "GAME.COM", "UTIL>", "BETA.COM", "DOS.SYS"}));
  HitTable()->sortByColumn(-1, Qt::AscendingOrder);
  EXPECT_EQ(Rows(), found);

  // A click on a column's title sorts by it.
  HitTable()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  const QHeaderView* header = HitTable()->horizontalHeader();
  List().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&List()));
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(HitTableModel::kName) + 5, 5));
  EXPECT_EQ(Column(HitTableModel::kName).front(), "ALPHA.COM");
}

// The filter narrows the rows as it is typed: every word must be found in
// some column, letter case aside; clearing it brings every row back. The
// current hit stays current when it passes.
TEST_F(HitListTest, FilterNarrowsTheRowsAsItIsTyped) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  work_.Write("SUB/GAMES.ATR", SimpleDisk("ZAXXON", "COM"));
  StartIn();
  Search("*.*");
  ASSERT_EQ(Hits().rowCount(), 5);
  SelectHit("GAMES.ATR", "ZAXXON.COM");

  const struct {
    const char* filter;
    Lines names;
  } cases[] = {
      {"com", {"GAME.COM", "COPY.COM", "ZAXXON.COM"}},           // name
      {"sub/", {"DOS.SYS", "ZAXXON.COM"}},                       // folder
      {"util", {"UTIL>", "COPY.COM"}},                          // path and name
      {"games.atr zax", {"ZAXXON.COM"}},                         // image and name
      {"3 sektoren", {"GAME.COM"}},                              // size with its unit
      {"mydos 8 sek", {"UTIL>"}},                                // file system and size
      {"nothing", {}},
      {"", {"GAME.COM", "UTIL>", "COPY.COM", "DOS.SYS", "ZAXXON.COM"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    Filter()->setText(QString::fromUtf8(c.filter));
    EXPECT_EQ(Column(HitTableModel::kName), c.names);
  }
  // Typed key by key into a sorted list.
  HitTable()->sortByColumn(HitTableModel::kName, Qt::DescendingOrder);
  Filter()->clear();
  SelectHit("GAMES.ATR", "ZAXXON.COM");
  QTest::keyClicks(Filter(), "co");
  EXPECT_EQ(Column(HitTableModel::kName), (Lines{"ZAXXON.COM", "GAME.COM", "COPY.COM"}));
  EXPECT_EQ(List().findChild<QLabel*>("HitCount")->text(), "3 von 5 Funden");
  ASSERT_TRUE(HitTable()->currentIndex().isValid());
  EXPECT_EQ(Hits().data(Hits().index(HitTable()->currentIndex().row(), HitTableModel::kName)),
            "ZAXXON.COM");
  QTest::keyClicks(Filter(), "p");
  EXPECT_EQ(Column(HitTableModel::kName), Lines{"COPY.COM"});
}

// A batch of hits in one image of FOLDER, one row per raw name (sizes
// counting up from SIZE), as the collector hands them over.
HitStore Batch(const std::string& folder, const std::vector<std::string>& raw_names,
               std::uint32_t size = 1) {
  HitStore batch;
  batch.folders.push_back(folder);
  batch.images.push_back(HitImage{0, "DISK.ATR", "", "ATR", nullptr});
  for (const std::string& raw : raw_names) {
    HitRow row{};
    row.entry = static_cast<std::uint32_t>(batch.rows.size());
    row.size = size++;
    std::memcpy(row.raw_name, raw.data(), sizeof row.raw_name);
    row.kind = static_cast<std::uint8_t>(SizeUnit::kSectors);
    if (raw.size() > 11 && raw[11] == '>') row.kind |= HitRow::kDirectoryBit;
    batch.rows.push_back(row);
  }
  return batch;
}

std::vector<std::string> NameColumn(const HitTableModel& model) {
  std::vector<std::string> names;
  for (int row = 0; row < model.rowCount(); ++row) {
    names.push_back(model.data(model.index(row, HitTableModel::kName)).toString().toStdString());
  }
  return names;
}

// Names sort as they are shown, whatever bytes they are stored as: inverse
// video, control bytes, lower case, a blank first, blanks only, directories.
TEST(HitTableModelTest, SortsNamesAsTheyAreShown) {
  Language language;
  language.INITSPRACHEN();
  HitTableModel model(language);
  model.Clear("/base/");
  model.Append(Batch("", {"DOS     SYS", std::string("\xC4OS     SYS"), "dos     sys",
                          "  AB    C  ", "           ", std::string("A\x1B      COM"),
                          "ZZZZZZZZZZZ", "GAMES      >", "GAMES   COM", "A          ",
                          std::string("\xA0\xA0X        ")}));
  std::vector<std::string> shown = NameColumn(model);
  std::sort(shown.begin(), shown.end());
  model.sort(HitTableModel::kName, Qt::AscendingOrder);
  EXPECT_EQ(NameColumn(model), shown);
  model.sort(HitTableModel::kName, Qt::DescendingOrder);
  std::reverse(shown.begin(), shown.end());
  EXPECT_EQ(NameColumn(model), shown);
}

// Rows that come while the list is sorted and filtered go to their places,
// and only those that pass show; the order found comes back whole.
TEST(HitTableModelTest, RowsArrivingKeepTheOrderAndTheFilter) {
  Language language;
  language.INITSPRACHEN();
  HitTableModel model(language);
  model.Clear("/base/");
  model.Append(Batch("", {"CHARLY  COM", "ALPHA   COM", "ECHO    SYS"}));
  model.sort(HitTableModel::kName, Qt::AscendingOrder);
  model.SetFilter("com");
  model.Append(Batch("", {"DELTA   COM", "BRAVO   SYS"}, 10));
  model.Append(Batch("SUB/", {"BRAVO   COM", "AARDVARKCOM"}, 20));
  EXPECT_EQ(NameColumn(model),
            (Lines{"AARDVARK.COM", "ALPHA.COM", "BRAVO.COM", "CHARLY.COM", "DELTA.COM"}));
  EXPECT_EQ(model.total(), 7u);
  model.SetFilter("");
  model.sort(-1, Qt::AscendingOrder);
  EXPECT_EQ(NameColumn(model), (Lines{"CHARLY.COM", "ALPHA.COM", "ECHO.SYS", "DELTA.COM",
                                      "BRAVO.SYS", "BRAVO.COM", "AARDVARK.COM"}));
  // The batches' folders and sizes stay with their rows.
  EXPECT_EQ(model.data(model.index(6, HitTableModel::kFolder)).toString(), ".../SUB/");
  EXPECT_EQ(model.data(model.index(6, HitTableModel::kSize)).toString(), "21 Sektoren");
}

// The CSV file: UTF-8, a header row, the rows as shown with the folder's full
// path, the size's number and unit apart; a field with a comma is quoted.
TEST_F(HitListTest, ExportsTheShownRowsAsCsv) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  work_.Write("Sp\xC3\xA4t, \"neu\"/X.ATR", SimpleDisk("X", "COM"));
  StartIn();
  Search("*.com");
  // As shown: in the order in force.
  HitTable()->sortByColumn(HitTableModel::kName, Qt::DescendingOrder);
  const fs::path csv = out_.path() / "hits.csv";
  prompter_.save_file_answers.push_back(Label(csv));
  ListAction("ExportHitList")->trigger();
  EXPECT_EQ(prompter_.last_save_suggestion, Label(home_.path() / "fundliste.csv"));
  EXPECT_EQ(prompter_.last_save_filter, "CSV-Dateien (*.csv)");
  EXPECT_EQ(prompter_.last_save_suffix, "csv");
  const std::string base = BytesFromPath(work_.path());
  const std::string header =
      "image path,member path,path inside the image,name,kind,size,size unit,file system,"
      "format,content hash\r\n";
  const Bytes written = testing::ReadFileBytes(csv);
  EXPECT_EQ(std::string(written.begin(), written.end()),
            header + "\"" + base + "/Sp\xC3\xA4t, \"\"neu\"\"/X.ATR\",,,X.COM,file,1,sectors,DOS 2,ATR,\r\n" +
                base + "/TOOLS.ATR,,,GAME.COM,file,3,sectors,MyDOS,ATR,\r\n" + base +
                "/TOOLS.ATR,,UTIL,COPY.COM,file,2,sectors,MyDOS,ATR,\r\n");
  // As shown: the rows the filter lets through.
  Filter()->setText("game");
  prompter_.save_file_answers.push_back(Label(csv));
  ListAction("ExportHitList")->trigger();
  const Bytes filtered = testing::ReadFileBytes(csv);
  EXPECT_EQ(std::string(filtered.begin(), filtered.end()),
            header + base + "/TOOLS.ATR,,,GAME.COM,file,3,sectors,MyDOS,ATR,\r\n");
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:FindForm", "save", "save"}));

  // A cancelled dialog writes nothing.
  fs::remove(csv);
  prompter_.save_file_answers.push_back(QString());
  ListAction("ExportHitList")->trigger();
  EXPECT_FALSE(fs::exists(csv));
}

// Each hit is named alone, as brenvik-get takes it, in the export and the
// copied path: a repeated name by its number, a name's own "/" escaped; and
// no cell of the export runs as a spreadsheet formula.
TEST_F(HitListTest, EveryHitHasAPathOfItsOwn) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.StoredFile(361, "DOS", "SYS", 0x42, 10, Bytes(3, 1)).StoredFile(361, "DOS", "SYS", 0x42, 20, Bytes(3, 2));
  disk.StoredFile(361, "A/B", "COM", 0x42, 30, Bytes(3, 3));
  disk.Entry(361, 3, 0x42, "--------", "---", 0, 0);
  work_.Write("TWICE.ATR", disk.Atr());
  StartIn();
  Search("*.*");
  const fs::path csv = out_.path() / "hits.csv";
  prompter_.save_file_answers.push_back(Label(csv));
  ListAction("ExportHitList")->trigger();
  const Bytes written = testing::ReadFileBytes(csv);
  const std::string text(written.begin(), written.end());
  const std::string image = BytesFromPath(work_.path()) + "/TWICE.ATR,,,";
  for (const std::string name : {"DOS.SYS,", "DOS.SYS#2,", "A\\x2FB.COM,", "'--------.---,"}) {
    EXPECT_NE(text.find("\r\n" + image + name), std::string::npos) << name << " in " << text;
  }
  HitTable()->setCurrentIndex(Hits().index(1, 0));
  ListAction("CopyHitPath")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Label(work_.path() / "TWICE.ATR") + "/DOS.SYS#2");
}

// A hit's file is saved by the command, by Enter and by a double-click: the
// dialog proposes its Atari name in the home folder (then the folder last
// saved to), and the bytes are those the disk holds.
TEST_F(HitListTest, SavesAHitsFileWithTheBytesOfTheDisk) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  work_.Write("SUB/GAMES.ZIP", testing::ZipArchive({{"in/TOOLS.ATR", ToolsDisk().Atr()}}));
  StartIn();
  Search("*.com");
  List().show();

  SelectHit("TOOLS.ATR", "GAME.COM");
  EXPECT_TRUE(ListAction("SaveHitFile")->isEnabled());
  prompter_.save_file_answers.push_back(Label(out_.path() / "game.xex"));
  ListAction("SaveHitFile")->trigger();
  EXPECT_EQ(prompter_.last_save_suggestion, Label(home_.path() / "GAME.COM"));
  EXPECT_EQ(prompter_.last_save_filter, "Alle Dateien (*)");
  EXPECT_EQ(testing::ReadFileBytes(out_.path() / "game.xex"), kGameBytes);

  // From inside an archive, by Enter; the next dialog opens where the last
  // file went.
  SelectHit("GAMES.ZIP/in/TOOLS.ATR", "COPY.COM");
  prompter_.save_file_answers.push_back(Label(out_.path() / "COPY.COM"));
  QTest::keyClick(HitTable(), Qt::Key_Return);
  EXPECT_EQ(prompter_.last_save_suggestion, Label(out_.path() / "COPY.COM"));
  EXPECT_EQ(testing::ReadFileBytes(out_.path() / "COPY.COM"), kCopyBytes);

  // A double-click on a row saves it too.
  SelectHit("TOOLS.ATR", "COPY.COM");
  prompter_.save_file_answers.push_back(Label(out_.path() / "copy2.com"));
  const QRect cell = HitTable()->visualRect(HitTable()->currentIndex());
  QTest::mouseClick(HitTable()->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(HitTable()->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(testing::ReadFileBytes(out_.path() / "copy2.com"), kCopyBytes);
  EXPECT_EQ(prompter_.calls.filter("error:"), QStringList());
  EXPECT_EQ(prompter_.calls.filter("warning:"), QStringList());

  // An image changed since the search is not read at the entry's old place.
  work_.Write("TOOLS.ATR", SimpleDisk("OTHER", "COM"));
  SelectHit("TOOLS.ATR", "GAME.COM");
  ListAction("SaveHitFile")->trigger();
  EXPECT_EQ(prompter_.calls.last(),
            "error:Das Image ist nicht mehr da oder hat sich seit der Suche ge\u00e4ndert.\n" +
                Label(work_.path() / "TOOLS.ATR"));
  EXPECT_TRUE(prompter_.save_file_answers.empty());
}

// A file whose chain breaks (the second sector names another file) is saved
// up to the break, and a warning says so and how much was saved.
TEST_F(HitListTest, ADamagedFileIsSavedUpToTheBreakWithAWarning) {
  DiskImageBuilder disk = ToolsDisk();
  // GAME.COM lies in sectors 10 to 12 as file 0; sector 11 now says file 5.
  disk.SetByte(11, 125, static_cast<std::uint8_t>(5 << 2));
  work_.Write("TOOLS.ATR", disk.Atr());
  StartIn("en");
  Search("*.*");
  SelectHit("TOOLS.ATR", "GAME.COM");
  const QModelIndex name = Hits().index(HitTable()->currentIndex().row(), HitTableModel::kName);
  EXPECT_FALSE(Hits().data(name, Qt::DecorationRole).isValid());
  const fs::path saved = out_.path() / "GAME.COM";
  prompter_.save_file_answers.push_back(Label(saved));
  ListAction("SaveHitFile")->trigger();
  EXPECT_EQ(testing::ReadFileBytes(saved), Bytes(kGameBytes.begin(), kGameBytes.begin() + 125));
  EXPECT_EQ(prompter_.calls.last(),
            "warning:The file is damaged. Only 125 bytes of 3 sectors were saved, up to the break.\n" +
                Label(saved));
  // Once read, the row shows that its file is damaged; other rows do not.
  EXPECT_TRUE(Hits().data(name, Qt::DecorationRole).isValid());
  EXPECT_EQ(Hits().data(name, Qt::ToolTipRole).toString(),
            "damaged: the file can be read only in part");
  for (int row = 0; row < Hits().rowCount(); ++row) {
    if (row == name.row()) continue;
    EXPECT_FALSE(Hits().data(Hits().index(row, HitTableModel::kName), Qt::DecorationRole).isValid());
  }
}

// The contents window shows the image's whole tree with its format and file
// system, and saves any of its files.
TEST_F(HitListTest, ContentsWindowShowsTheTreeAndSavesAnyFile) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  StartIn();
  Search("game.com");
  SelectHit("TOOLS.ATR", "GAME.COM");
  ListAction("ShowImageContents")->trigger();
  ImageContentsWindow& contents = List().contents_window();
  EXPECT_TRUE(contents.isVisible());
  EXPECT_EQ(contents.windowTitle(), "Inhalt von TOOLS.ATR");
  EXPECT_EQ(contents.findChild<QLabel*>("ContentsFormat")->text(),
            "Format: ATR     Dateisystem: MyDOS");
  QTreeWidget* tree = contents.tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  Lines lines;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    lines.push_back((QString((*it)->parent() != nullptr ? "  " : "") + (*it)->text(0) + " | " +
                     (*it)->text(1) + " | " + (*it)->text(2) + " | " + (*it)->text(3))
                        .toStdString());
  }
  EXPECT_EQ(lines, (Lines{"GAME.COM | Datei | 3 Sektoren | ", "UTIL | Verzeichnis |  | ",
                                "  COPY.COM | Datei | 2 Sektoren | "}));
  // The hit is the current entry.
  EXPECT_EQ(tree->currentItem()->text(0), "GAME.COM");

  // A directory cannot be saved; a file inside one can.
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_FALSE(contents.findChild<QAction*>("SaveContentsFile")->isEnabled());
  tree->setCurrentItem(tree->topLevelItem(1)->child(0));
  ASSERT_TRUE(contents.findChild<QAction*>("SaveContentsFile")->isEnabled());
  prompter_.save_file_answers.push_back(Label(out_.path() / "COPY.COM"));
  contents.findChild<QAction*>("SaveContentsFile")->trigger();
  EXPECT_EQ(prompter_.last_save_suggestion, Label(home_.path() / "COPY.COM"));
  EXPECT_EQ(testing::ReadFileBytes(out_.path() / "COPY.COM"), kCopyBytes);
  // The image stays open in the window: the file on the PC may go meanwhile.
  fs::remove(work_.path() / "TOOLS.ATR");
  tree->setCurrentItem(tree->topLevelItem(0));
  prompter_.save_file_answers.push_back(Label(out_.path() / "GAME.COM"));
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(testing::ReadFileBytes(out_.path() / "GAME.COM"), kGameBytes);
}

// "View" shows the hit's file in the view window, in the view its bytes call for.
TEST_F(HitListTest, ViewShowsTheHitsFile) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  StartIn("en");
  Search("game.com");
  SelectHit("TOOLS.ATR", "GAME.COM");
  ASSERT_TRUE(ListAction("ViewHitFile")->isEnabled());
  ListAction("ViewHitFile")->trigger();
  FileViewWindow& view = List().contents_window().file_view_window();
  EXPECT_TRUE(view.isVisible());
  EXPECT_EQ(view.windowTitle(), "View of GAME.COM");
  const std::vector<std::uint8_t> bytes(kGameBytes.begin(), kGameBytes.end());
  EXPECT_EQ(view.text()->toPlainText().toStdString(), ChooseFileView(bytes).render(bytes).text);
}

// The folder opened is the one the image file lies in (the archive's, for an
// image inside one); the path copied goes on through the archive into the image.
TEST_F(HitListTest, OpensTheFolderAndCopiesTheFullPath) {
  work_.Write("SUB/GAMES.ZIP", testing::ZipArchive({{"in/TOOLS.ATR", ToolsDisk().Atr()}}));
  StartIn();
  Search("copy.com");
  SelectHit("GAMES.ZIP/in/TOOLS.ATR", "COPY.COM");
  ListAction("OpenHitFolder")->trigger();
  EXPECT_EQ(prompter_.opened_documents, QStringList{Label(work_.path() / "SUB") + "/"});
  ListAction("CopyHitPath")->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            Label(work_.path() / "SUB/GAMES.ZIP") + "/in/TOOLS.ATR/UTIL/COPY.COM");

  prompter_.open_document_result = false;
  ListAction("OpenHitFolder")->trigger();
  EXPECT_EQ(prompter_.calls.last(), "error:Der Ordner konnte nicht ge\u00f6ffnet werden.\n" +
                                        Label(work_.path() / "SUB") + "/");
}

// Every image not searched or not read completely is on the Problems tab with
// its path below the base folder and the reason in words, also when the user
// silenced the boxes; every message of the search is among them.
TEST_F(HitListTest, ProblemsTabListsEveryImageNotSearchedOrNotRead) {
  DiskImageBuilder partly = ToolsDisk();
  partly.Entry(361, 2, 0x42, "LOST", "COM", 3, 5000);  // cannot lie on the disk
  work_.Write("A-PARTLY.ATR", partly.Atr());
  work_.Write("B-BLANK.XFD", DiskImageBuilder::SingleDensity().Xfd());
  work_.Write("C-TEXT.ZIP", testing::ZipArchive({{"readme.txt", Bytes(300, 'x')}}));
  work_.Write("SUB/D-BAD.ATR", Bytes(92176, 0));
  work_.Write("SUB/E-BAD.ATR", Bytes(92176, 0));
  StartIn();
  prompter_.check_box_answers = {true};  // no more boxes after the first
  Search("*.com");
  EXPECT_EQ(prompter_.calls.filter("error:").size(), 1);
  EXPECT_EQ(Problems(),
            (Lines{
                "A-PARTLY.ATR | teilweise gelesen: ein Verzeichnis oder einer seiner Eintr\u00e4ge "
                "ist besch\u00e4digt",
                "B-BLANK.XFD | nicht durchsucht: kein Dateisystem, das die Suche liest",
                "C-TEXT.ZIP | nicht lesbar: keine Abbilddatei bekannter Art",
                "SUB/D-BAD.ATR | nicht lesbar: unbekanntes Format",
                "SUB/E-BAD.ATR | nicht lesbar: unbekanntes Format",
            }));
  EXPECT_EQ(List().findChild<QTabWidget*>("HitTabs")->tabText(1), "Probleme (5)");
  ASSERT_EQ(Main().SearchMessages().size(), 2u);
  for (const SearchMessage& message : Main().SearchMessages()) {
    const QString path = QString::fromStdString(message.image_path);
    const std::string wanted =
        (path.mid(Label(work_.path()).size() + 1) + " | nicht lesbar: ").toStdString() +
        message.message;
    const Lines problems = Problems();
    EXPECT_NE(std::find(problems.begin(), problems.end(), wanted), problems.end()) << wanted;
  }
  // The hits of the partly read image are listed all the same.
  EXPECT_EQ(Column(HitTableModel::kName), (Lines{"GAME.COM", "COPY.COM"}));

  // The next search starts the tab anew.
  Search("nothing.xyz");
  EXPECT_EQ(List().problems().rowCount(), 5);
  EXPECT_EQ(Hits().rowCount(), 0);
  state_->language.SetSPRACHE("en");
  state_->language.SPRACHEWAEHLEN();
  Main().SPRACHEEINSTELLEN();
  EXPECT_EQ(Problems().at(1), "B-BLANK.XFD | not searched: no file system the search reads");
}

// The command in the main window's menu and tool bar; the keys of the list;
// the window's place kept in brenvik-windows.ini.
TEST_F(HitListTest, CommandKeysAndPlace) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  StartIn();
  QAction* command = MainAction("MenuItemHitList");
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->text(), "Fundliste");
  EXPECT_EQ(command->shortcut(), QKeySequence("Ctrl+L"));
  EXPECT_TRUE(Main().findChild<QMenu*>("MenuItemBearbeiten")->actions().contains(command));
  auto* button = Main().findChild<QToolButton*>("HitListButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->defaultAction(), command);
  EXPECT_EQ(button->toolTip(), "Fundliste zeigen");
  EXPECT_FALSE(command->icon().isNull());
  EXPECT_TRUE(command->isEnabled());

  Search("*.com");
  command->trigger();
  ASSERT_TRUE(List().isVisible());
  // Ctrl+F goes to the filter; Down goes back to the first row.
  ListAction("FocusHitFilter")->trigger();
  QTest::keyClicks(Filter(), "copy");
  QTest::keyClick(Filter(), Qt::Key_Down);
  EXPECT_EQ(Hits().rowCount(), 1);
  EXPECT_EQ(HitTable()->currentIndex().row(), 0);
  EXPECT_TRUE(ListAction("SaveHitFile")->isEnabled());
  // Ctrl+Tab goes from the rows to the Problems tab.
  QTest::keyClick(HitTable(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(List().findChild<QTabWidget*>("HitTabs")->currentIndex(), 1);
  // Every command on a hit is in its context menu too.
  const QList<QAction*> menu = HitTable()->actions();
  for (const char* name : {"SaveHitFile", "ViewHitFile", "ShowImageContents", "OpenHitFolder", "CopyHitPath"}) {
    EXPECT_TRUE(menu.contains(ListAction(name))) << name;
    EXPECT_FALSE(ListAction(name)->shortcut().isEmpty()) << name;
  }

  List().move(300, 200);
  List().resize(700, 400);
  ListAction("CloseHitList")->trigger();
  QSettings stored(QString::fromStdString(BytesFromPath(home_.path() / "brenvik-windows.ini")),
                   QSettings::IniFormat);
  EXPECT_EQ(stored.value("HitList/width").toInt(), 700);
  EXPECT_EQ(stored.value("HitList/height").toInt(), 400);
  windows_.reset();
  StartIn();
  MainAction("MenuItemHitList")->trigger();
  EXPECT_EQ(List().size(), QSize(700, 400));
  EXPECT_EQ(Hits().rowCount(), 0);
}

// With the collection index the list first shows the index's answer, in
// italics, before any image is looked at; the search then checks it: hits of
// images gone give way, new ones come, and nothing is left in italics.
TEST_F(HitListTest, IndexAnswersFirstAndTheSearchCorrectsIt) {
  work_.Write("A.ATR", SimpleDisk("GAME", "COM"));
  work_.Write("B.ATR", SimpleDisk("GAME", "COM"));
  StartIn();
  UseIndex();
  ASSERT_TRUE(Main().IndexInUse());
  Search("game.com");
  EXPECT_EQ(Column(HitTableModel::kImage), (Lines{"A.ATR", "B.ATR"}));
  EXPECT_EQ(Hits().index_rows(), 0u);

  fs::remove(work_.path() / "B.ATR");
  work_.Write("C.ATR", SimpleDisk("GAME", "COM"));
  Lines first_rows;
  std::vector<bool> first_italic;
  QObject::connect(&Hits(), &QAbstractItemModel::rowsInserted, [&] {
    if (!first_rows.empty()) return;
    first_rows = Column(HitTableModel::kImage);
    for (int row = 0; row < Hits().rowCount(); ++row) {
      first_italic.push_back(Hits().data(Hits().index(row, 0), Qt::FontRole).value<QFont>().italic());
    }
  });
  Search("game.com");
  EXPECT_EQ(first_rows, (Lines{"A.ATR", "B.ATR"}));
  EXPECT_EQ(first_italic, (std::vector<bool>{true, true}));
  EXPECT_EQ(Column(HitTableModel::kImage), (Lines{"A.ATR", "C.ATR"}));
  EXPECT_FALSE(Hits().data(Hits().index(0, 0), Qt::FontRole).value<QFont>().italic());
  EXPECT_EQ(Hits().index_rows(), 0u);
  EXPECT_EQ(Hits().total(), 2u);
  EXPECT_EQ(List().findChild<QLabel*>("HitCount")->text(), "2 von 2 Funden");
  EXPECT_TRUE(List().findChild<QLabel*>("HitListStatus")->isHidden());
  EXPECT_EQ(state_->main.FUND, 2);

  // The report of a search answered from the index is the report of one
  // without it, the images that are not searchable included.
  work_.Write("BOOT.ATR", DiskImageBuilder::SingleDensity().Atr());
  work_.Write("SUB/D.ATR", SimpleDisk("GAME", "COM"));
  Search("game.com");
  const ResultLists with_index = state_->results;
  const std::string folder = state_->main.WORK_DIR;
  MainAction("MenuItemIndex")->trigger();
  ASSERT_FALSE(Main().IndexInUse());
  Search("game.com");
  EXPECT_EQ(with_index.RLISTE, state_->results.RLISTE);
  EXPECT_EQ(with_index.EXCLISTE, state_->results.EXCLISTE);
  EXPECT_EQ(with_index.ERRLISTE, state_->results.ERRLISTE);
  EXPECT_EQ(state_->main.WORK_DIR, folder);
  EXPECT_EQ(state_->main.FUND, 3);
}

// With the index the main window says where the search is while the hit list
// shows the answer, and its hit count is the list's, the hits from the index
// not yet checked in italics. Cancelled during the check, the status line
// says that the check stopped and how many rows were not checked.
TEST_F(HitListTest, TheMainWindowFollowsTheIndexAnswerAndItsCheck) {
  work_.Write("A.ATR", SimpleDisk("GAME", "COM"));
  work_.Write("B-BAD.ATR", Bytes(92176, 0));  // an error box during the check
  work_.Write("SUB/C.ATR", SimpleDisk("GAME", "COM"));
  work_.Write("SUB/D.ATR", SimpleDisk("GAME", "COM"));
  StartIn();
  UseIndex();
  QLabel* count = Main().findChild<QLabel*>("LabelResult");
  QLabel* folder = Main().findChild<QLabel*>("LabelPcDirectory");
  QLabel* list_count = List().findChild<QLabel*>("HitCount");
  QLabel* status = List().findChild<QLabel*>("HitListStatus");
  const std::string start_label = folder->toolTip().toStdString();
  Search("game.com");  // makes the index
  EXPECT_EQ(count->text(), "3");
  EXPECT_EQ(list_count->text(), "3 von 3 Funden");
  EXPECT_FALSE(count->font().italic());
  EXPECT_TRUE(status->isHidden());

  // While the answer comes, the folder label names the folder it has reached.
  std::string label_at_first_rows;
  std::string answer_folder;
  const QMetaObject::Connection first_rows =
      QObject::connect(&Hits(), &QAbstractItemModel::rowsInserted, [&] {
        if (!label_at_first_rows.empty()) return;
        label_at_first_rows = folder->toolTip().toStdString();
        answer_folder = Hits().store().base + Hits().store().folders.back();
        answer_folder.pop_back();
      });
  // The box comes while the check is at B-BAD.ATR: A.ATR is checked, the
  // images in SUB are not. The user cancels there.
  QString count_at_box;
  QString tip_at_box;
  bool italic_at_box = false;
  QString list_count_at_box;
  prompter_.while_error_box_open = [&] {
    count_at_box = count->text();
    tip_at_box = count->toolTip();
    italic_at_box = count->font().italic();
    list_count_at_box = list_count->text();
    Main().CancelSearchClick();
  };
  Search("game.com");
  QObject::disconnect(first_rows);
  prompter_.while_error_box_open = nullptr;
  EXPECT_EQ(label_at_first_rows, answer_folder);
  EXPECT_EQ(count_at_box, "3");
  EXPECT_EQ(list_count_at_box, "3 von 3 Funden");
  EXPECT_TRUE(italic_at_box);
  EXPECT_EQ(tip_at_box, "davon 2 aus dem Index, noch nicht gepr\u00fcft");

  // The check stopped: the unchecked rows stay, and both windows count them.
  EXPECT_EQ(Hits().index_rows(), 2u);
  EXPECT_EQ(count->text(), "3");
  EXPECT_EQ(list_count->text(), "3 von 3 Funden");
  EXPECT_TRUE(count->font().italic());
  EXPECT_EQ(status->text(),
            "Die Pr\u00fcfung wurde abgebrochen; ungepr\u00fcfte Funde aus dem Index (kursiv): 2");
  EXPECT_FALSE(status->isHidden());
  EXPECT_EQ(state_->main.FUND, 1);  // the report counts the hits it checked
  EXPECT_EQ(folder->toolTip().toStdString(), start_label);  // back in the work folder

  // A whole check leaves the hits it confirmed, counted alike everywhere.
  Search("game.com");
  EXPECT_EQ(count->text(), "3");
  EXPECT_FALSE(count->font().italic());
  EXPECT_TRUE(count->toolTip().isEmpty());
  EXPECT_EQ(state_->main.FUND, 3);
  EXPECT_EQ(Hits().total(), 3u);
  EXPECT_TRUE(status->isHidden());
}

// The answer's rows give way image by image as the check reaches them; rows
// of images the check never reached (it was cancelled) stay in italics, also
// through a filter, until a whole check drops them.
TEST_F(HitListTest, IndexRowsGiveWayToTheCheckImageByImage) {
  HitTableModel model(state_->language);
  model.Clear("/base/");
  const auto batch = [](const std::vector<std::string>& images, bool from_index) {
    HitStore store;
    store.folders = {""};
    for (const std::string& name : images) {
      HitImage& image = store.images.emplace_back();
      image.file_name = name;
      image.from_index = from_index;
      HitRow row{};
      row.image = static_cast<std::uint32_t>(store.images.size() - 1);
      std::memset(row.raw_name, ' ', sizeof row.raw_name);
      std::memcpy(row.raw_name, "GAME    COM", 11);
      store.rows.push_back(row);
    }
    return store;
  };
  model.Append(batch({"X.ATR", "Y.ATR", "Z.ATR"}, true));
  ASSERT_EQ(model.index_rows(), 3u);
  HitStore check = batch({"X.ATR"}, false);
  check.checked = {CheckedImageKey("", "W.ATR"), CheckedImageKey("", "X.ATR"),
                   CheckedImageKey("", "Y.ATR")};  // W is new, Y lost its hit
  model.Append(std::move(check));
  const auto images = [&model] {
    Lines shown;
    for (int row = 0; row < model.rowCount(); ++row) {
      const HitImage& image = model.store().images[model.RowAt(row).image];
      shown.push_back(image.file_name + (image.from_index ? " (index)" : ""));
    }
    return shown;
  };
  // In the order found the check's rows come first: what is left of the
  // answer is for images further on.
  EXPECT_EQ(images(), (Lines{"X.ATR", "Z.ATR (index)"}));
  EXPECT_EQ(model.total(), 2u);
  EXPECT_EQ(model.index_rows(), 1u);
  // The rows that gave way leave the store, which keeps each hit once.
  EXPECT_EQ(model.store().rows.size(), 2u);
  model.SetFilter("atr");
  model.Append(batch({"Y.ATR"}, false));
  EXPECT_EQ(images(), (Lines{"X.ATR", "Y.ATR", "Z.ATR (index)"}));
  model.sort(HitTableModel::kName, Qt::AscendingOrder);
  model.sort(-1);
  EXPECT_EQ(images(), (Lines{"X.ATR", "Y.ATR", "Z.ATR (index)"}));
  model.DropIndexAnswer();
  EXPECT_EQ(images(), (Lines{"X.ATR", "Y.ATR"}));
  EXPECT_EQ(model.total(), 2u);
  EXPECT_EQ(model.index_rows(), 0u);
  EXPECT_EQ(model.store().rows.size(), 2u);
  model.SetFilter("y.atr");
  EXPECT_EQ(images(), (Lines{"Y.ATR"}));
}

// The check confirms the answer's rows of images it found unchanged instead
// of making them again: they stay, lose their italics and take their place
// in the order found among the check's own rows, sorted or not.
TEST_F(HitListTest, ACheckConfirmsTheRowsOfUnchangedImagesInTheOrderFound) {
  const auto image_rows = [](HitStore& store, const std::string& name, int rows, bool from_index) {
    HitImage& image = store.images.emplace_back();
    image.file_name = name;
    image.from_index = from_index;
    for (int k = 0; k < rows; ++k) {
      HitRow row{};
      row.image = static_cast<std::uint32_t>(store.images.size() - 1);
      std::memset(row.raw_name, ' ', sizeof row.raw_name);
      std::memcpy(row.raw_name, k == 0 ? "GAME    COM" : "ZORK    COM", 11);
      store.rows.push_back(row);
    }
  };
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sorted by name" : "in the order found");
    HitTableModel model(state_->language);
    model.Clear("/base/");
    if (sorted) model.sort(HitTableModel::kName, Qt::DescendingOrder);
    HitStore answer;
    answer.folders = {""};
    image_rows(answer, "X.ATR", 2, true);
    image_rows(answer, "Y.ATR", 1, true);
    image_rows(answer, "Z.ATR", 1, true);
    model.Append(std::move(answer));
    ASSERT_EQ(model.index_rows(), 4u);
    // X unchanged, then W new, Y without its hit, Z unchanged.
    HitStore check;
    check.folders = {""};
    check.confirmed = {{CheckedImageKey("", "X.ATR"), 0}};
    image_rows(check, "W.ATR", 1, false);
    check.confirmed.push_back({CheckedImageKey("", "Z.ATR"), 1});
    check.checked = {CheckedImageKey("", "W.ATR"), CheckedImageKey("", "Y.ATR")};
    model.Append(std::move(check));
    Lines shown;
    for (int row = 0; row < model.rowCount(); ++row) {
      const HitImage& image = model.store().images[model.RowAt(row).image];
      shown.push_back(image.file_name + (image.from_index ? " (index)" : ""));
      EXPECT_FALSE(model.data(model.index(row, 0), Qt::FontRole).value<QFont>().italic());
    }
    // Sorted, rows alike keep the order they came in.
    EXPECT_EQ(shown, sorted ? (Lines{"X.ATR", "X.ATR", "Z.ATR", "W.ATR"})
                            : (Lines{"X.ATR", "X.ATR", "W.ATR", "Z.ATR"}));
    EXPECT_EQ(model.index_rows(), 0u);
    EXPECT_EQ(model.total(), 4u);
    model.sort(-1);
    shown.clear();
    for (int row = 0; row < model.rowCount(); ++row) {
      shown.push_back(model.store().images[model.RowAt(row).image].file_name);
    }
    EXPECT_EQ(shown, (Lines{"X.ATR", "X.ATR", "W.ATR", "Z.ATR"}));
    model.DropIndexAnswer();
    EXPECT_EQ(model.total(), 4u);
  }
}

// The check's collector confirms an image only when the answer showed it with
// the same hits from the same entries, and the image was answered from the
// index again; any other record brings its rows.
TEST_F(HitListTest, TheCheckConfirmsOnlyWhatTheAnswerShowedAlike) {
  const auto record = [](const std::string& file, const char* second_name, bool from_index) {
    ImageRecord made;
    made.identity.file_name = file;
    made.name = file;
    made.grade = ImageGrade::kSearched;
    made.format = "ATR";
    for (const char* raw : {"GAME    COM", second_name}) {
      DirectoryEntry entry;
      entry.raw_name = raw;
      made.entries.push_back(entry);
    }
    made.from_index = from_index;
    return made;
  };
  const auto answered = std::make_shared<AnsweredImages>();
  HitCollector answer("*.COM", true);
  HitCollector check("*.COM");
  answer.set_answered_images(answered);
  check.set_answered_images(answered);
  check.set_note_checked(true);
  for (const char* file : {"SAME.ATR", "READ.ATR", "OTHER.ATR"}) {
    answer.TakeRecord(record(file, "MORE    COM", true), 2);
  }
  check.TakeRecord(record("SAME.ATR", "MORE    COM", true), 2);
  check.TakeRecord(record("READ.ATR", "MORE    COM", false), 2);   // read from its file
  check.TakeRecord(record("OTHER.ATR", "LESS    COM", true), 2);   // other entries
  check.TakeRecord(record("NEW.ATR", "MORE    COM", true), 2);     // not in the answer
  const HitStore batch = check.TakeBatch();
  ASSERT_EQ(batch.confirmed.size(), 1u);
  EXPECT_EQ(batch.confirmed[0].key, CheckedImageKey("", "SAME.ATR"));
  EXPECT_EQ(batch.confirmed[0].rows_before, 0u);
  EXPECT_EQ(batch.checked, (Lines{CheckedImageKey("", "READ.ATR"), CheckedImageKey("", "OTHER.ATR"),
                                  CheckedImageKey("", "NEW.ATR")}));
  EXPECT_EQ(batch.rows.size(), 6u);
}

// A check of a large answer drops the rows that gave way as it goes, in any
// order of images and while the list is sorted: what is shown stays the
// checked hits and what is left of the answer, each once.
TEST_F(HitListTest, RowsThatGaveWayLeaveTheStoreInAnyOrder) {
  HitTableModel model(state_->language);
  model.Clear("/base/");
  const auto name = [](int k) { return "I" + std::to_string(1000 + k) + ".ATR"; };
  const auto batch = [&name](const std::vector<int>& images, bool from_index) {
    HitStore store;
    store.folders = {""};
    for (int k : images) {
      HitImage& image = store.images.emplace_back();
      image.file_name = name(k);
      image.from_index = from_index;
      for (int n = 0; n < 1 + k % 3; ++n) {  // one to three hits an image
        HitRow row{};
        row.image = static_cast<std::uint32_t>(store.images.size() - 1);
        std::memset(row.raw_name, ' ', sizeof row.raw_name);
        std::memcpy(row.raw_name, "GAME", 4);
        row.raw_name[4] = static_cast<char>('A' + n);
        store.rows.push_back(row);
      }
      if (!from_index) store.checked.push_back(CheckedImageKey("", name(k)));
    }
    return store;
  };
  std::vector<int> all(200);
  std::iota(all.begin(), all.end(), 0);
  model.Append(batch(all, true));
  model.sort(HitTableModel::kImage, Qt::DescendingOrder);
  std::vector<int> order = all;
  std::mt19937 random(27);
  std::shuffle(order.begin(), order.end(), random);
  std::set<int> checked;
  for (std::size_t first = 0; first < 150; first += 10) {
    const std::vector<int> some(order.begin() + static_cast<std::ptrdiff_t>(first),
                                order.begin() + static_cast<std::ptrdiff_t>(first + 10));
    checked.insert(some.begin(), some.end());
    model.Append(batch(some, false));
    Lines expected;
    for (int k = 199; k >= 0; --k) {
      for (int n = 0; n < 1 + k % 3; ++n) {
        expected.push_back(name(k) + (checked.count(k) != 0 ? "" : " (index)"));
      }
    }
    Lines shown;
    for (int row = 0; row < model.rowCount(); ++row) {
      const HitImage& image = model.store().images[model.RowAt(row).image];
      shown.push_back(image.file_name + (image.from_index ? " (index)" : ""));
    }
    ASSERT_EQ(shown, expected) << "after " << first + 10 << " images checked";
    EXPECT_LE(model.store().rows.size(), model.total() + model.total() / 8 + 3);
  }
  model.DropIndexAnswer();
  EXPECT_EQ(model.store().rows.size(), model.total());
  EXPECT_EQ(static_cast<std::size_t>(model.rowCount()), model.total());
}

// The menu item turns the index off and is kept for the next start; without
// it a search neither reads nor makes an index. A place where no index can be
// kept costs nothing but a line below the table.
TEST_F(HitListTest, IndexCanBeTurnedOffAndItsTroubleIsOneStatusLine) {
  work_.Write("A.ATR", SimpleDisk("GAME", "COM"));
  StartIn();
  IndexOptions index;
  index.database_path = BytesFromPath(out_.path() / "index.sqlite");
  Main().SetIndexOptions(index);
  QAction* use_index = MainAction("MenuItemIndex");
  ASSERT_TRUE(use_index->isChecked());
  use_index->trigger();
  EXPECT_FALSE(Main().IndexInUse());
  Search("game.com");
  EXPECT_EQ(Column(HitTableModel::kImage), Lines{"A.ATR"});
  EXPECT_FALSE(fs::exists(out_.path() / "index.sqlite"));
  windows_.reset();
  StartIn();
  Main().SetIndexOptions(index);
  EXPECT_FALSE(MainAction("MenuItemIndex")->isChecked());
  MainAction("MenuItemIndex")->trigger();
  EXPECT_TRUE(Main().IndexInUse());

  // The index would have to lie below a file.
  out_.Write("file", Bytes{1});
  index.database_path = BytesFromPath(out_.path() / "file" / "index.sqlite");
  Main().SetIndexOptions(index);
  Search("game.com");
  EXPECT_EQ(Column(HitTableModel::kImage), Lines{"A.ATR"});
  QLabel* status = List().findChild<QLabel*>("HitListStatus");
  EXPECT_FALSE(status->isHidden());
  EXPECT_NE(status->text().indexOf("index"), -1) << status->text().toStdString();
  EXPECT_TRUE(prompter_.modal_answers.empty());
}

// A hit's menu lists the other copies of its file that the index knows, by
// content whatever their name; one chosen shows in the contents window.
TEST_F(HitListTest, OtherCopiesOfAHitFromTheIndex) {
  work_.Write("A.ATR", ToolsDisk().Atr());
  DiskImageBuilder renamed = DiskImageBuilder::SingleDensity();
  renamed.StoredFile(361, "PLAY", "COM", 0x42, 10, kGameBytes);
  work_.Write("SUB/B.ATR", renamed.Atr());
  StartIn();
  EXPECT_FALSE(ListAction("OtherCopies")->isEnabled());
  IndexOptions index;
  index.database_path = BytesFromPath(out_.path() / "index.sqlite");
  Main().SetIndexOptions(index);
  Search("*.com");
  SelectHit("A.ATR", "GAME.COM");
  ASSERT_TRUE(ListAction("OtherCopies")->isEnabled());
  EXPECT_TRUE(HitTable()->actions().contains(ListAction("OtherCopies")));
  const std::vector<EntryPlace> copies = List().OtherCopiesOfCurrent();
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].image.file_name, "B.ATR");
  EXPECT_EQ(copies[0].atari_path, "PLAY.COM");
  QMenu* menu = ListAction("OtherCopies")->menu();
  ASSERT_NE(menu, nullptr);
  emit menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(),
            "PLAY.COM in " + Label(work_.path() / "SUB" / "B.ATR"));
  menu->actions()[0]->trigger();
  EXPECT_TRUE(List().contents_window().isVisible());
  EXPECT_EQ(List().contents_window().windowTitle(), "Inhalt von B.ATR");
  EXPECT_EQ(List().contents_window().tree()->currentItem()->text(0), "PLAY.COM");

  // The export names each file's digest as the index keeps it: the same
  // for both copies, another for another file.
  const fs::path csv = out_.path() / "hits.csv";
  prompter_.save_file_answers.push_back(Label(csv));
  ListAction("ExportHitList")->trigger();
  const Bytes written = testing::ReadFileBytes(csv);
  std::map<std::string, std::string> digest;  // name -> last field
  std::string text(written.begin(), written.end());
  for (std::size_t at = text.find("\r\n") + 2; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    const std::size_t last = line.rfind(',');
    std::size_t name_end = 0;
    for (int field = 0; field < 4; ++field) name_end = line.find(',', name_end) + 1;
    const std::size_t name_start = line.rfind(',', name_end - 2) + 1;
    digest[line.substr(name_start, name_end - 1 - name_start)] = line.substr(last + 1);
    at = end + 2;
  }
  ASSERT_EQ(digest.size(), 3u) << text;
  EXPECT_EQ(digest["GAME.COM"].size(), 40u);
  EXPECT_EQ(digest["GAME.COM"], digest["PLAY.COM"]);
  EXPECT_NE(digest["GAME.COM"], digest["COPY.COM"]);

  SelectHit("A.ATR", "COPY.COM");
  emit menu->aboutToShow();
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_EQ(menu->actions()[0]->text(), "keine anderen Kopien im Index");
  EXPECT_FALSE(menu->actions()[0]->isEnabled());
}

// The columns take the width of their contents as the list fills: Folder,
// Image and Path share the room the others leave, no column takes the rest.
// The widths and the order are kept for the next start; a width the user
// sets stays, also through the next search.
TEST_F(HitListTest, ColumnsFitTheirContentsAndAreKeptAcrossARestart) {
  const std::string long_image = "A-RATHER-LONG-NAME-OF-A-DISK-IMAGE-OF-GAMES.ATR";
  work_.Write(long_image, SimpleDisk("GAME", "COM"));
  work_.Write("SUB/B.ATR", SimpleDisk("ZORK", "COM"));
  StartIn();
  List().resize(1400, 500);
  List().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&List()));
  Search("*.com");
  QHeaderView* header = HitTable()->horizontalHeader();
  EXPECT_FALSE(header->stretchLastSection());
  const QFontMetrics metrics(HitTable()->font());
  const int image_text = metrics.horizontalAdvance(QString::fromStdString(long_image));
  const int image_width = HitTable()->columnWidth(HitTableModel::kImage);
  EXPECT_GE(image_width, image_text);
  EXPECT_LT(image_width, image_text + 40);
  int total = 0;
  for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
    total += HitTable()->columnWidth(column);
  }
  // The rest of the room stays free: the last column is as wide as it needs.
  EXPECT_LT(total, HitTable()->viewport()->width());
  EXPECT_LT(HitTable()->columnWidth(HitTableModel::kFileSystem),
            metrics.horizontalAdvance("Dateisystem") + 60);

  // A narrow window: the short columns keep their width, the long image
  // name gives way.
  const int size_width = HitTable()->columnWidth(HitTableModel::kSize);
  List().resize(500, 500);
  QTest::qWait(10);
  EXPECT_EQ(HitTable()->columnWidth(HitTableModel::kSize), size_width);
  EXPECT_LT(HitTable()->columnWidth(HitTableModel::kImage), image_width);
  List().resize(1400, 500);
  QTest::qWait(10);
  EXPECT_EQ(HitTable()->columnWidth(HitTableModel::kImage), image_width);

  // Sorted by size, descending, and kept as it is through a restart.
  HitTable()->sortByColumn(HitTableModel::kSize, Qt::DescendingOrder);
  std::vector<int> widths;
  for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
    widths.push_back(HitTable()->columnWidth(column));
  }
  ListAction("CloseHitList")->trigger();
  windows_.reset();
  StartIn();
  for (int column = 0; column < HitTableModel::kColumnCount; ++column) {
    EXPECT_EQ(HitTable()->columnWidth(column), widths[column]) << column;
  }
  EXPECT_EQ(HitTable()->horizontalHeader()->sortIndicatorSection(), HitTableModel::kSize);
  EXPECT_EQ(HitTable()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

  // The user's width holds through the next search and the next start.
  List().resize(1400, 500);
  List().show();
  header = HitTable()->horizontalHeader();
  header->resizeSection(HitTableModel::kFolder, 333);
  Search("*.com");
  EXPECT_EQ(HitTable()->columnWidth(HitTableModel::kFolder), 333);
  ListAction("CloseHitList")->trigger();
  windows_.reset();
  StartIn();
  Search("*.com");
  EXPECT_EQ(HitTable()->columnWidth(HitTableModel::kFolder), 333);
}

// A batch of one image whose rows have the sizes SIZES in UNITS.
HitStore SizedBatch(const std::vector<std::pair<std::uint32_t, SizeUnit>>& sizes) {
  HitStore batch;
  batch.folders.push_back("");
  batch.images.push_back(HitImage{0, "DISK.ATR", "", "ATR", nullptr});
  for (const auto& [size, unit] : sizes) {
    HitRow row{};
    row.entry = static_cast<std::uint32_t>(batch.rows.size());
    row.size = size;
    std::memcpy(row.raw_name, "FILE    COM", sizeof row.raw_name);
    row.kind = static_cast<std::uint8_t>(unit);
    batch.rows.push_back(row);
  }
  return batch;
}

// Sizes sort by their unit first: lengths (bytes, and KiB blocks by their
// bytes) before sector counts; then by value.
TEST(HitTableModelTest, SizesSortByUnitThenByValue) {
  Language language;
  language.INITSPRACHEN();
  language.SetSPRACHE("en");
  language.SPRACHEWAEHLEN();
  HitTableModel model(language);
  model.LanguageChanged();
  model.Clear("/base/");
  model.Append(SizedBatch({{3, SizeUnit::kSectors},
                           {3, SizeUnit::kBytes},
                           {2, SizeUnit::kSectors},
                           {2000, SizeUnit::kBytes},
                           {1, SizeUnit::kBlocks},
                           {10, SizeUnit::kSectors},
                           {2, SizeUnit::kBlocks}}));
  const auto sizes = [&model] {
    Lines cells;
    for (int row = 0; row < model.rowCount(); ++row) {
      cells.push_back(model.data(model.index(row, HitTableModel::kSize)).toString().toStdString());
    }
    return cells;
  };
  model.sort(HitTableModel::kSize, Qt::AscendingOrder);
  EXPECT_EQ(sizes(), (Lines{"3 bytes", "1 KiB block", "2000 bytes", "2 KiB blocks", "2 sectors",
                            "3 sectors", "10 sectors"}));
  model.sort(HitTableModel::kSize, Qt::DescendingOrder);
  EXPECT_EQ(sizes(), (Lines{"10 sectors", "3 sectors", "2 sectors", "2 KiB blocks", "2000 bytes",
                            "1 KiB block", "3 bytes"}));
}

// The filter narrows the tab shown, and its count tells of that tab; the
// other tab is narrowed alike.
TEST_F(HitListTest, FilterNarrowsTheProblemsTabToo) {
  work_.Write("A-GOOD.ATR", ToolsDisk().Atr());
  work_.Write("B-BLANK.XFD", DiskImageBuilder::SingleDensity().Xfd());
  work_.Write("SUB/D-BAD.ATR", Bytes(92176, 0));
  work_.Write("SUB/E-BAD.ATR", Bytes(92176, 0));
  StartIn();
  prompter_.check_box_answers = {true};
  Search("*.com");
  ASSERT_EQ(List().problems().rowCount(), 3);
  auto* tabs = List().findChild<QTabWidget*>("HitTabs");
  auto* count = List().findChild<QLabel*>("HitCount");
  tabs->setCurrentIndex(1);
  EXPECT_EQ(count->text(), "3 von 3 Problemen");
  Filter()->setText("sub/ format");
  EXPECT_EQ(Problems(), (Lines{"SUB/D-BAD.ATR | nicht lesbar: unbekanntes Format",
                               "SUB/E-BAD.ATR | nicht lesbar: unbekanntes Format"}));
  EXPECT_EQ(count->text(), "2 von 3 Problemen");
  EXPECT_EQ(tabs->tabText(1), "Probleme (3)");
  // Back on the Hits tab the count is of hits, narrowed by the same words.
  tabs->setCurrentIndex(0);
  EXPECT_EQ(count->text(), "0 von 2 Funden");
  Filter()->setText("blank");
  tabs->setCurrentIndex(1);
  EXPECT_EQ(Problems(), (Lines{"B-BLANK.XFD | nicht durchsucht: kein Dateisystem, das die Suche liest"}));
  // In English the reasons are looked for in English words.
  state_->language.SetSPRACHE("en");
  state_->language.SPRACHEWAEHLEN();
  Main().SPRACHEEINSTELLEN();
  Filter()->setText("not readable");
  EXPECT_EQ(List().problems().rowCount(), 2);
  EXPECT_EQ(count->text(), "2 of 3 problems");
  // A new search keeps the filter and narrows its problems as they come.
  work_.Write("SUB/F-BAD.ATR", Bytes(92176, 0));
  Search("*.com");
  EXPECT_EQ(List().problems().rowCount(), 3);
  EXPECT_EQ(count->text(), "3 of 4 problems");
  Filter()->clear();
  EXPECT_EQ(List().problems().rowCount(), 4);
}

// A line above the table names the search the rows belong to, and says so
// when the main window has opened another folder since.
TEST_F(HitListTest, SearchCaptionNamesTheSearchAndAnEarlierFolder) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  work_.Write("SUB/X.ATR", SimpleDisk("X", "COM"));
  StartIn();
  auto* caption = List().findChild<QLabel*>("HitSearchCaption");
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->isHidden());
  const QDateTime before = QDateTime::currentDateTime();
  Search("game.com");
  const QString base = Label(work_.path()) + "/";
  const QString shown = caption->text();
  EXPECT_TRUE(shown.startsWith("Suche nach GAME.COM in " + base + ", ")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(before.toString("yyyy-MM-dd HH:mm")) ||
              shown.endsWith(QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm")))
      << shown.toStdString();
  EXPECT_FALSE(caption->isHidden());

  // Another folder opened in the main window: the rows are of an earlier one.
  prompter_.folder_answers.push_back(Label(work_.path() / "SUB"));
  MainAction("MenuItemOpen")->trigger();
  EXPECT_EQ(caption->text(), shown + " \u2013 aus einem fr\u00fcheren Ordner");
  state_->language.SetSPRACHE("en");
  state_->language.SPRACHEWAEHLEN();
  Main().SPRACHEEINSTELLEN();
  EXPECT_TRUE(caption->text().startsWith("Search for GAME.COM in " + base));
  EXPECT_TRUE(caption->text().endsWith(" \u2013 from an earlier folder"));
  // Back in the base folder, through the list's [..] line.
  Main().PcListDblClick();  // the first line of SUB is [..]
  EXPECT_FALSE(caption->text().contains("earlier"));
  // A search of this folder is the rows' search again.
  prompter_.folder_answers.push_back(Label(work_.path() / "SUB"));
  MainAction("MenuItemOpen")->trigger();
  Search("x.com");
  EXPECT_TRUE(caption->text().startsWith("Search for X.COM in " + Label(work_.path() / "SUB")));
  EXPECT_FALSE(caption->text().contains("earlier"));
}

// Keys and menus: Ctrl+E exports from the filter field too, the CSV dialog
// opens in the folder last saved to (also after a restart), Shift+F10 opens
// a row's menu, and the window's menu bar holds every command.
TEST_F(HitListTest, KeysMenusAndTheFolderOfTheLastExport) {
  work_.Write("TOOLS.ATR", ToolsDisk().Atr());
  StartIn();
  Search("*.com");
  List().ShowWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&List()));

  ListAction("FocusHitFilter")->trigger();
  ASSERT_TRUE(Filter()->hasFocus());
  const fs::path csv = out_.path() / "mine.csv";
  prompter_.save_file_answers.push_back(Label(csv));
  QTest::keyClick(Filter(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_TRUE(fs::exists(csv));
  EXPECT_EQ(prompter_.last_save_suggestion, Label(home_.path() / "fundliste.csv"));
  prompter_.save_file_answers.push_back(QString());
  ListAction("ExportHitList")->trigger();
  EXPECT_EQ(prompter_.last_save_suggestion, Label(out_.path() / "fundliste.csv"));
  windows_.reset();
  StartIn();
  Search("*.com");
  prompter_.save_file_answers.push_back(QString());
  ListAction("ExportHitList")->trigger();
  EXPECT_EQ(prompter_.last_save_suggestion, Label(out_.path() / "fundliste.csv"));

  // Shift+F10 on a row opens its menu there, with the row's commands.
  List().ShowWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&List()));
  SelectHit("TOOLS.ATR", "COPY.COM");
  HitTable()->setFocus();
  QTest::keyClick(HitTable(), Qt::Key_F10, Qt::ShiftModifier);
  QMenu& menu = List().row_menu();
  EXPECT_TRUE(QTest::qWaitFor([&menu] { return menu.isVisible(); }, 2000));
  EXPECT_TRUE(menu.actions().contains(ListAction("OtherCopies")));
  EXPECT_TRUE(menu.actions().contains(ListAction("SaveHitFile")));
  menu.close();

  // The menu bar: File and Hit, with access keys; Other copies among the hit's commands.
  auto* file = List().findChild<QMenu*>("HitListFileMenu");
  auto* hit = List().findChild<QMenu*>("HitListHitMenu");
  ASSERT_NE(file, nullptr);
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(file->title(), "&Datei");
  EXPECT_EQ(hit->title(), "&Fund");
  EXPECT_TRUE(file->actions().contains(ListAction("ExportHitList")));
  EXPECT_TRUE(file->actions().contains(ListAction("CloseHitList")));
  for (const char* name : {"SaveHitFile", "ShowImageContents", "OpenHitFolder", "CopyHitPath",
                           "OtherCopies", "FocusHitFilter"}) {
    EXPECT_TRUE(hit->actions().contains(ListAction(name))) << name;
  }
  // The tool buttons show pictures, as the main window's do; so do the
  // contents window's, which has a menu bar too.
  ImageContentsWindow& contents = List().contents_window();
  for (QToolBar* tool_bar : {List().findChild<QToolBar*>("HitListToolBar"),
                             contents.findChild<QToolBar*>("ContentsToolBar")}) {
    ASSERT_NE(tool_bar, nullptr);
    EXPECT_EQ(tool_bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    for (QAction* action : tool_bar->actions()) {
      if (!action->isSeparator()) {
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
      }
    }
  }
  auto* contents_file = contents.findChild<QMenu*>("ContentsFileMenu");
  ASSERT_NE(contents_file, nullptr);
  EXPECT_EQ(contents_file->title(), "&Datei");
  EXPECT_TRUE(contents_file->actions().contains(contents.findChild<QAction*>("SaveContentsFile")));
  EXPECT_TRUE(contents_file->actions().contains(contents.findChild<QAction*>("CloseContents")));
}

}  // namespace
}  // namespace brenvik
