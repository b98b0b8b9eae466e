#include "forms/hit_list_window.h"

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
#include "tests/forms/fake_prompter.h"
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

class HitListTest : public ::testing::Test {
 protected:
  HitListTest() : previous_folder_(fs::current_path()) { fs::current_path(home_.path()); }
  ~HitListTest() override {
    windows_.reset();
    fs::current_path(previous_folder_);
  }

  void StartIn(const std::string& language = "de") {
    const std::string settings = work_.Folder() + "\r\n" + language + "\r\n";
    home_.Write("brenvik.cfg", Bytes(settings.begin(), settings.end()));
    windows_ = std::make_unique<ProgramWindows>(*state_, prompter_);
    Main().FormActivate();
  }

  THauptForm& Main() { return windows_->HauptForm; }
  HitListWindow& List() { return windows_->HitList; }
  QAction* MainAction(const char* name) { return Main().findChild<QAction*>(name); }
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

  TempFolder home_;
  TempFolder work_;
  TempFolder out_;
  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  testing::FakePrompter prompter_;
  std::unique_ptr<ProgramWindows> windows_;

 private:
  fs::path previous_folder_;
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
                        ".../ | TOOLS.ATR |  | GAME.COM | 3 Sektoren | DOS 2",
                        ".../ | TOOLS.ATR | UTIL | COPY.COM | 2 Sektoren | DOS 2",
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
      {"dos 2 8 sek", {"UTIL>"}},                                // file system and size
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
                base + "/TOOLS.ATR,,,GAME.COM,file,3,sectors,DOS 2,ATR,\r\n" + base +
                "/TOOLS.ATR,,UTIL,COPY.COM,file,2,sectors,DOS 2,ATR,\r\n");
  // As shown: the rows the filter lets through.
  Filter()->setText("game");
  prompter_.save_file_answers.push_back(Label(csv));
  ListAction("ExportHitList")->trigger();
  const Bytes filtered = testing::ReadFileBytes(csv);
  EXPECT_EQ(std::string(filtered.begin(), filtered.end()),
            header + base + "/TOOLS.ATR,,,GAME.COM,file,3,sectors,DOS 2,ATR,\r\n");
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:FindForm", "save", "save"}));

  // A cancelled dialog writes nothing.
  fs::remove(csv);
  prompter_.save_file_answers.push_back(QString());
  ListAction("ExportHitList")->trigger();
  EXPECT_FALSE(fs::exists(csv));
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
  Search("game.com");
  SelectHit("TOOLS.ATR", "GAME.COM");
  const fs::path saved = out_.path() / "GAME.COM";
  prompter_.save_file_answers.push_back(Label(saved));
  ListAction("SaveHitFile")->trigger();
  EXPECT_EQ(testing::ReadFileBytes(saved), Bytes(kGameBytes.begin(), kGameBytes.begin() + 125));
  EXPECT_EQ(prompter_.calls.last(),
            "warning:The file is damaged. Only its first 125 bytes, up to the break, were saved.\n" +
                Label(saved));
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
            "Format: ATR     Dateisystem: DOS 2");
  QTreeWidget* tree = contents.tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  Lines lines;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    lines.push_back((QString((*it)->parent() != nullptr ? "  " : "") + (*it)->text(0) + " | " +
                     (*it)->text(1) + " | " + (*it)->text(2) + " | " + (*it)->text(3))
                        .toStdString());
  }
  EXPECT_EQ(lines, (Lines{"GAME.COM | Datei | 3 Sektoren | ", "UTIL | Verzeichnis | 8 Sektoren | ",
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
  IndexOptions index;
  index.database_path = BytesFromPath(out_.path() / "index.sqlite");
  Main().SetIndexOptions(index);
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

}  // namespace
}  // namespace brenvik
