#include "brenvik_version.h"
#include "forms/main_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "core/search/image_record.h"
#include "core/text/file_names.h"
#include "forms/program_windows.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/disk_image_builder.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::DiskImageBuilder;
using testing::TempFolder;

constexpr char kSingleDensityAtrSize[] = "92176";
using Clock = std::chrono::steady_clock;

// A slow fake disk source: each image is ready 15 ms after the one before, in
// the order the readers ask for them (list order), unless the run stops.
Scan::ImageExaminer SlowExaminer() {
  struct Pace {
    std::mutex mutex;
    Clock::time_point start;
    int calls = 0;
  };
  auto pace = std::make_shared<Pace>();
  return [pace](const FolderHandle& folder, const PFILES& image,
                std::vector<ImageRecord>& out, const std::atomic<bool>* stop) {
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

int ThreadsOfThisProcess() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    // Qt's global thread pool starts and ends threads of its own (named
    // "Thread (pooled)") at its pace; only the program's own threads count.
    std::ifstream comm(entry.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != "Thread (pooled)") ++count;
  }
  return count;
}

// A fake prompter that can also act while an error box is "open".
class ScriptedPrompter : public testing::FakePrompter {
 public:
  std::function<void()> while_error_box_open;
  void ShowError(QWidget* parent, const QString& text) override {
    FakePrompter::ShowError(parent, text);
    if (while_error_box_open) while_error_box_open();
  }
  bool ShowErrorWithCheckBox(QWidget* parent, const QString& text,
                             const QString& check_box_text) override {
    const bool ticked = FakePrompter::ShowErrorWithCheckBox(parent, text, check_box_text);
    if (while_error_box_open) while_error_box_open();
    return ticked;
  }
};

class MainWindowTest : public ::testing::Test {
 protected:
  MainWindowTest() : previous_folder_(fs::current_path()) {
    // The home folder is the current folder when the main window is created.
    fs::current_path(home_.path());
  }
  ~MainWindowTest() override {
    windows_.reset();
    fs::current_path(previous_folder_);
  }

  void Start() { windows_ = std::make_unique<ProgramWindows>(*state_, prompter_); }
  void StartIn(const std::string& work_dir, const std::string& language = "de") {
    WriteSettingsText(work_dir + "\r\n" + language + "\r\n");
    Start();
    Main().FormActivate();
  }

  THauptForm& Main() { return windows_->HauptForm; }
  QListWidget* PcList() { return Main().findChild<QListWidget*>("PcList"); }
  QAction* Action(const char* name) { return Main().findChild<QAction*>(name); }
  QString Text(const char* label) { return Main().findChild<QLabel*>(label)->text(); }
  QStringList ListLines() {
    QStringList lines;
    for (int row = 0; row < PcList()->count(); ++row) lines << PcList()->item(row)->text();
    return lines;
  }
  bool FindEnabled() { return Action("MenuItemFind")->isEnabled(); }
  bool DisplayEnabled() { return Action("MenuItemAnzeigen")->isEnabled(); }

  std::string SettingsText() const {
    const Bytes bytes = testing::ReadFileBytes(home_.path() / "brenvik.cfg");
    return std::string(bytes.begin(), bytes.end());
  }
  void WriteSettingsText(const std::string& text) const {
    home_.Write("brenvik.cfg", Bytes(text.begin(), text.end()));
  }
  fs::path WorkingCopy() const { return home_.path() / "atari.tmp"; }

  // Answers the next search dialog: types TEXT and presses Find, or Cancel
  // when TEXT is empty.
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
  // Runs a search to its end: the run goes on the worker thread while the
  // window takes events.
  void Search(const QString& text) {
    AnswerSearchDialog(text);
    Action("MenuItemFind")->trigger();
    WaitForSearchEnd();
  }
  void WaitForSearchEnd() {
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Main().SearchRunning(); }, 10000));
  }
  // Starts a search on a slow fake disk source and returns while it goes on.
  void StartSlowSearch(const QString& text) {
    Main().SetSearchExaminer(SlowExaminer());
    AnswerSearchDialog(text);
    Action("MenuItemFind")->trigger();
    ASSERT_TRUE(Main().SearchRunning());
  }
  // Waits until the hit count label shows at least HITS.
  bool WaitForHits(int hits) {
    return QTest::qWaitFor([this, hits] { return Text("LabelResult").toInt() >= hits; }, 5000);
  }

  // Picks a list line by its text and opens it the way a double-click does.
  void OpenLine(const QString& line) {
    const QList<QListWidgetItem*> items = PcList()->findItems(line, Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << line.toStdString();
    PcList()->setCurrentItem(items.front());
    Main().PcListDblClick();
  }

  void Grab(const QString& name) {
    const QString folder = qEnvironmentVariableIsSet("BRENVIK_GRAB_DIR")
                               ? qEnvironmentVariable("BRENVIK_GRAB_DIR")
                               : QStringLiteral(BRENVIK_GRAB_FOLDER);
    QDir().mkpath(folder);
    const QImage picture = Main().grab().toImage();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(QDir(folder).filePath(name)));
  }

  TempFolder home_;
  TempFolder work_;
  std::unique_ptr<ProgramState> state_ = std::make_unique<ProgramState>();
  ScriptedPrompter prompter_;
  std::unique_ptr<ProgramWindows> windows_;

 private:
  fs::path previous_folder_;
};

DiskImageBuilder DiskWith(const std::string& name, const std::string& extension) {
  DiskImageBuilder disk = DiskImageBuilder::SingleDensity();
  disk.RootFile("DOS", "SYS").RootFile(name, extension);
  return disk;
}

std::string Folder(const fs::path& path) { return WithTrailingSeparator(BytesFromPath(path)); }

// Twenty images with DOS.SYS in FOLDER and twenty in its SUB: forty hits.
constexpr int kImagesInTwoFolders = 40;
void WriteTwoFoldersOfImages(const TempFolder& folder) {
  const Bytes image = DiskWith("GAME", "COM").Atr();
  for (int n = 1; n <= kImagesInTwoFolders / 2; ++n) {
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    folder.Write("A" + number + ".ATR", image);
    folder.Write("SUB/B" + number + ".ATR", image);
  }
}
QString Label(const fs::path& path) { return QString::fromStdString(BytesFromPath(path)); }

TEST_F(MainWindowTest, FirstStartWithoutSettings) {
  Start();
  EXPECT_EQ(SettingsText(), "\r\nde\r\n");
  EXPECT_EQ(Text("LabelPcDirectory"), Label(home_.path()));
  EXPECT_EQ(Text("LabelSuchtext"), "");
  EXPECT_EQ(Text("LabelResult"), "");
  EXPECT_TRUE(Action("MenuItemSymbolleiste")->isChecked());
  Main().FormActivate();
  EXPECT_TRUE(state_->main.WORK_DIR.empty());
  EXPECT_EQ(Text("LabelPcDirectory"), Label(home_.path()));
  EXPECT_EQ(PcList()->count(), 0);
  EXPECT_FALSE(FindEnabled());
  EXPECT_FALSE(DisplayEnabled());
  EXPECT_TRUE(prompter_.calls.isEmpty()) << prompter_.calls.join('|').toStdString();

  // The window as designed, in German.
  EXPECT_EQ(Main().objectName(), "HauptForm");
  EXPECT_EQ(Main().windowTitle(), "Brenvik " BRENVIK_VERSION);
  EXPECT_EQ(Main().pos(), QPoint(20, 20));
  EXPECT_EQ(Main().centralWidget()->size(), QSize(320, 480));
  EXPECT_EQ(Main().findChild<QWidget*>("ListenPanel")->geometry(), QRect(-7, 32, 327, 429));
  EXPECT_EQ(PcList()->geometry(), QRect(26, 96, 282, 320));
  EXPECT_TRUE(QFontInfo(PcList()->font()).fixedPitch());
  QStringList menus;
  for (QAction* menu : Main().menuBar()->actions()) menus << menu->text();
  EXPECT_EQ(menus, (QStringList{"&Datei", "&Ansicht", "&Bearbeiten", "&Hilfe"}));
  EXPECT_EQ(Action("MenuItemOpen")->text(), QString::fromUtf8("Verzeichnis öffnen"));
  EXPECT_EQ(Action("MenuItemBeenden")->text(), "Benden");
  EXPECT_EQ(Action("MenuItemOpen")->shortcut(), QKeySequence("Ctrl+V"));
  EXPECT_EQ(Action("MenuItemAnzeigen")->shortcut(), QKeySequence("Ctrl+A"));
  EXPECT_EQ(Action("MenuItemHelp")->shortcut(), QKeySequence("F1"));
  EXPECT_EQ(Text("StaticText4"), "Suche nach:");
  EXPECT_EQ(Text("StaticText6"), "Funde");
  // Each tool button shares its menu item's action and shows the hint.
  const struct {
    const char* button;
    const char* action;
    const char* hint;
  } buttons[] = {{"ExitButton", "MenuItemBeenden", "Programm beenden"},
                 {"OpenButton", "MenuItemOpen", "Ein Arbeitsverzeichnis öffnen"},
                 {"SuchButton", "MenuItemFind", "Atari-Files suchen"},
                 {"AnzeigeButton", "MenuItemAnzeigen", "Suchergebnisse anzeigen"}};
  for (const auto& b : buttons) {
    auto* button = Main().findChild<QToolButton*>(b.button);
    ASSERT_NE(button, nullptr) << b.button;
    EXPECT_EQ(button->defaultAction(), Action(b.action));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint));
  }
}

TEST_F(MainWindowTest, StartWithStoredFolderListsItInEnglish) {
  work_.MakeFolder("GAMES");
  work_.Write("ZORK.ATR", DiskWith("ZORK", "COM").Atr());
  work_.Write("BLANK.XFD", DiskImageBuilder::SingleDensity().Xfd());
  StartIn(work_.Folder(), "en");
  EXPECT_EQ(Text("LabelPcDirectory"), Label(work_.path()));
  EXPECT_EQ(ListLines(), (QStringList{"[..]", "[GAMES]",
                                      QString("ZORK.ATR             ") + kSingleDensityAtrSize,
                                      "BLANK.XFD            92160"}));
  EXPECT_EQ(PcList()->currentRow(), 0);
  EXPECT_TRUE(FindEnabled());
  EXPECT_FALSE(DisplayEnabled());
  EXPECT_EQ(Action("MenuItemAnzeigen")->text(), "Diplay results");
  EXPECT_EQ(Text("StaticText6"), "Hits:");
  EXPECT_EQ(Text("StaticText1"), "PC-Directory:");
  EXPECT_EQ(Main().windowTitle(), "Brenvik " BRENVIK_VERSION);
}

TEST_F(MainWindowTest, StoredFolderMissingWarnsOnceAndIsForgotten) {
  const std::string missing = Folder(work_.path() / "gone");
  StartIn(missing);
  EXPECT_EQ(prompter_.calls, QStringList{"warning:Arbeitsverzeichnis wurde nicht gefunden"});
  EXPECT_TRUE(state_->main.WORK_DIR.empty());
  EXPECT_EQ(Text("LabelPcDirectory"), "");
  EXPECT_EQ(PcList()->count(), 0);
  EXPECT_FALSE(FindEnabled());
  Main().FormActivate();
  EXPECT_EQ(prompter_.calls.size(), 1);

  // A cancelled chooser keeps "no work folder"; it never makes the root one.
  prompter_.folder_answers.push_back(QString());
  Action("MenuItemOpen")->trigger();
  EXPECT_TRUE(state_->main.WORK_DIR.empty());
  EXPECT_FALSE(FindEnabled());
  EXPECT_EQ(PcList()->count(), 0);
  EXPECT_EQ(prompter_.calls, (QStringList{"warning:Arbeitsverzeichnis wurde nicht gefunden",
                                          "folder"}));

  prompter_.yes_no_answers.push_back(true);
  Action("MenuItemBeenden")->trigger();
  EXPECT_EQ(SettingsText(), "\r\nde\r\n");
}

TEST_F(MainWindowTest, NavigationUpAndDownFollowsTheFolders) {
  work_.MakeFolder("GAMES/ARCADE");
  work_.Write("GAMES/PACMAN.ATR", DiskWith("PACMAN", "COM").Atr());
  work_.Write("TOP.ATR", DiskWith("TOP", "COM").Atr());
  StartIn(work_.Folder());
  const QString top_line = QString("TOP.ATR              ") + kSingleDensityAtrSize;
  EXPECT_EQ(ListLines(), (QStringList{"[..]", "[GAMES]", top_line}));

  // A double-click on an image keeps the folder (it shows the image's contents).
  OpenLine(top_line);
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_EQ(PcList()->currentItem()->text(), top_line);

  OpenLine("[GAMES]");
  const fs::path games = work_.path() / "GAMES";
  EXPECT_EQ(state_->main.WORK_DIR, Folder(games));
  EXPECT_EQ(Text("LabelPcDirectory"), Label(games));
  EXPECT_EQ(ListLines(), (QStringList{"[..]", "[ARCADE]",
                                      QString("PACMAN.ATR           ") + kSingleDensityAtrSize}));
  EXPECT_EQ(PcList()->currentRow(), 0);
  EXPECT_EQ(fs::current_path(), games);
  // The home folder and with it the settings file stay where they were.
  EXPECT_EQ(state_->folders.STAMMPFAD, BytesFromPath(home_.path()));

  // Enter on the selected "[..]" goes up, like a double-click.
  PcList()->setCurrentRow(0);
  QTest::keyClick(PcList(), Qt::Key_Return);
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_EQ(ListLines(), (QStringList{"[..]", "[GAMES]", top_line}));
  EXPECT_EQ(fs::current_path(), work_.path());

  // Other keys keep moving the selection.
  QTest::keyClick(PcList(), Qt::Key_Down);
  EXPECT_EQ(PcList()->currentRow(), 1);
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
}

TEST_F(MainWindowTest, NavigationUpEndsAtTheRoot) {
  StartIn("/tmp/");
  OpenLine("[..]");
  EXPECT_EQ(state_->main.WORK_DIR, "/");
  EXPECT_EQ(Text("LabelPcDirectory"), "");
  EXPECT_FALSE(ListLines().contains("[..]"));
  EXPECT_TRUE(ListLines().contains("[tmp]"));
}

TEST_F(MainWindowTest, FolderRemovedBeforeItIsEnteredKeepsTheListsFolder) {
  work_.MakeFolder("GONE");
  work_.MakeFolder("STAYS");
  StartIn(work_.Folder());
  fs::remove(work_.path() / "GONE");
  OpenLine("[GONE]");
  ASSERT_EQ(prompter_.calls.size(), 1);
  EXPECT_TRUE(prompter_.calls.front().startsWith("error:")) << prompter_.calls.front().toStdString();
  EXPECT_TRUE(prompter_.calls.front().endsWith("GONE/"));
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_EQ(Text("LabelPcDirectory"), Label(work_.path()));
  // The activation after the box has re-read the folder.
  EXPECT_EQ(ListLines(), (QStringList{"[..]", "[STAYS]"}));
}

TEST_F(MainWindowTest, OpenFolderChosenAndCancelled) {
  TempFolder other;
  other.Write("OTHER.ATR", DiskWith("OTHER", "COM").Atr());
  work_.Write("WORK.ATR", DiskWith("WORK", "COM").Atr());
  StartIn(work_.Folder());
  const QStringList work_lines = ListLines();

  prompter_.folder_answers.push_back(Label(other.path()));
  Action("MenuItemOpen")->trigger();
  EXPECT_EQ(prompter_.last_folder_start, Label(work_.path()) + "/");  // not the process's folder
  EXPECT_EQ(state_->main.WORK_DIR, other.Folder());
  EXPECT_EQ(Text("LabelPcDirectory"), Label(other.path()));
  EXPECT_EQ(ListLines(),
            (QStringList{"[..]", QString("OTHER.ATR            ") + kSingleDensityAtrSize}));
  EXPECT_EQ(PcList()->currentRow(), 0);
  EXPECT_EQ(Text("LabelSuchtext"), "");
  EXPECT_EQ(Text("LabelResult"), "0");
  EXPECT_TRUE(FindEnabled());
  EXPECT_FALSE(DisplayEnabled());
  // Opening a folder does not move the process.
  EXPECT_EQ(fs::current_path(), home_.path());

  // Cancelled: the folder shown stays, and so does the list box.
  PcList()->setCurrentRow(1);
  prompter_.folder_answers.push_back(QString());
  Action("MenuItemOpen")->trigger();
  EXPECT_EQ(prompter_.last_folder_start, Label(other.path()) + "/");
  EXPECT_EQ(state_->main.WORK_DIR, other.Folder());
  EXPECT_EQ(PcList()->currentRow(), 1);
  EXPECT_NE(ListLines(), work_lines);
  EXPECT_EQ(state_->main.PLIST_LN, 2);
  EXPECT_EQ(prompter_.calls, (QStringList{"folder", "folder"}));
}

TEST_F(MainWindowTest, OpenFolderCancelledAtFirstStartKeepsNoWorkFolder) {
  Start();
  Main().FormActivate();
  prompter_.folder_answers.push_back(QString());
  Action("MenuItemOpen")->trigger();
  // The chooser opened at the home folder, the one the label shows.
  EXPECT_EQ(prompter_.last_folder_start, Label(home_.path()));
  EXPECT_TRUE(state_->main.WORK_DIR.empty());
  EXPECT_FALSE(FindEnabled());
  EXPECT_EQ(Text("LabelPcDirectory"), Label(home_.path()));
  EXPECT_EQ(PcList()->count(), 0);  // the list box is left as it was

  prompter_.folder_answers.push_back(Label(work_.path()));
  Action("MenuItemOpen")->trigger();
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_TRUE(FindEnabled());
}

TEST_F(MainWindowTest, WholeSearchThroughTheWindow) {
  work_.Write("ALPHA.ATR", DiskWith("ALPHA", "COM").Atr());
  work_.Write("BETA.XFD", DiskWith("BETA", "COM").Xfd());
  work_.Write("SUB/GAMMA.ATR", DiskWith("GAMMA", "COM").Atr());
  work_.Write("SUB/NOHIT.ATR", DiskImageBuilder::SingleDensity().RootFile("README", "TXT").Atr());
  Start();
  Main().FormActivate();
  EXPECT_FALSE(FindEnabled());
  Grab("main_window_before_search.png");

  prompter_.folder_answers.push_back(Label(work_.path()));
  Action("MenuItemOpen")->trigger();
  EXPECT_TRUE(FindEnabled());
  EXPECT_FALSE(DisplayEnabled());

  Search("dos.sys");
  EXPECT_EQ(prompter_.calls, (QStringList{"folder", "modal:FindForm"}));
  EXPECT_EQ(state_->main.SUCHTEXT, "DOS.SYS");
  EXPECT_EQ(Text("LabelSuchtext"), "DOS.SYS");
  EXPECT_EQ(Text("LabelResult"), "3");
  EXPECT_EQ(state_->main.IMGCNT, 4);
  EXPECT_TRUE(FindEnabled());
  EXPECT_TRUE(DisplayEnabled());
  // After the sub-folder the search root is shown again.
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_EQ(Text("LabelPcDirectory"), Label(work_.path()));
  EXPECT_EQ(ListLines().size(), 4);
  EXPECT_EQ(ListLines().at(1), "[SUB]");
  EXPECT_EQ(state_->results.RLISTE,
            (std::vector<std::string>{"", ".../", "ALPHA.ATR    : DOS.SYS",
                                      "BETA.XFD     : DOS.SYS", "", ".../SUB/",
                                      "GAMMA.ATR    : DOS.SYS"}));
  Grab("main_window_after_search.png");

  // Showing the results: the report, then the display command is off and the
  // labels are empty.
  std::vector<std::string> report;
  prompter_.modal_answers.push_back([&](QDialog& dialog) {
    report = windows_->TextForm.ReportLines().Lines();
    dialog.reject();
    return dialog.result();
  });
  Action("MenuItemAnzeigen")->trigger();
  EXPECT_NE(std::find(report.begin(), report.end(), "ALPHA.ATR    : DOS.SYS"), report.end());
  EXPECT_NE(std::find(report.begin(), report.end(), "GAMMA.ATR    : DOS.SYS"), report.end());
  EXPECT_FALSE(DisplayEnabled());
  EXPECT_TRUE(FindEnabled());
  EXPECT_EQ(Text("LabelSuchtext"), "");
  EXPECT_EQ(Text("LabelResult"), "");
  EXPECT_TRUE(state_->results.RLISTE.empty());

  // A second search, one that finds nothing: nothing to display.
  Search("zork.*");
  EXPECT_EQ(Text("LabelSuchtext"), "ZORK.*");
  EXPECT_EQ(Text("LabelResult"), "0");
  EXPECT_FALSE(DisplayEnabled());

  // A third one that finds, then a cancelled one: the display command goes off.
  Search("gamma.com");
  EXPECT_EQ(Text("LabelResult"), "1");
  EXPECT_TRUE(DisplayEnabled());
  Search("");
  EXPECT_EQ(Text("LabelSuchtext"), "");
  EXPECT_EQ(Text("LabelResult"), "0");
  EXPECT_FALSE(DisplayEnabled());
  EXPECT_EQ(state_->results.RLISTE.size(), 3u);  // the earlier lists stay untouched
  EXPECT_TRUE(prompter_.modal_answers.empty());
}

TEST_F(MainWindowTest, SearchRootWithoutSubFoldersKeepsTheLastLineSelected) {
  work_.Write("A.ATR", DiskWith("A", "COM").Atr());
  work_.Write("B.ATR", DiskWith("B", "COM").Atr());
  StartIn(work_.Folder());
  Search("a.com");
  EXPECT_EQ(PcList()->count(), 3);
  EXPECT_EQ(PcList()->currentRow(), 2);
  EXPECT_EQ(Text("LabelResult"), "1");
}

TEST_F(MainWindowTest, ErrorBoxInTheMiddleOfARunLetsTheRunGoOn) {
  // Two images without the ATR mark come first, then one that is searched.
  const Bytes not_an_atr(92176, 0);
  work_.Write("SUB/A1.ATR", not_an_atr);
  work_.Write("SUB/A2.ATR", not_an_atr);
  work_.Write("SUB/B.ATR", DiskWith("B", "COM").Atr());
  work_.Write("SUB/C.XFD", DiskWith("C", "COM").Xfd());
  StartIn(work_.Folder());

  // While the first box is open a file turns up in the folder being searched;
  // the activation after the box re-reads the folder, which the second box sees.
  QStringList list_at_second_box;
  int selected_at_second_box = -1;
  int boxes = 0;
  prompter_.while_error_box_open = [&] {
    ++boxes;
    if (boxes == 1) work_.Write("SUB/LATE.XFD", Bytes());
    if (boxes == 2) {
      list_at_second_box = ListLines();
      selected_at_second_box = PcList()->currentRow();
    }
  };
  Search("*.com");

  ASSERT_EQ(boxes, 2);
  const std::string first_box = "error:unbekanntes Format\n" + BytesFromPath(work_.path() / "SUB/A1.ATR");
  EXPECT_EQ(prompter_.calls.at(1).toStdString(), first_box);
  EXPECT_EQ(list_at_second_box.size(), 6);
  EXPECT_TRUE(list_at_second_box.contains("LATE.XFD"));
  // The run selected its next image again after the activation.
  EXPECT_EQ(selected_at_second_box, 2);
  EXPECT_EQ(state_->results.ERRLISTE, (std::vector<std::string>{"A1.ATR", "A2.ATR"}));
  EXPECT_EQ(state_->results.RLISTE,
            (std::vector<std::string>{"", ".../SUB/", "B.ATR        : B.COM",
                                      "C.XFD        : C.COM"}));
  EXPECT_EQ(Text("LabelResult"), "2");
  EXPECT_TRUE(DisplayEnabled());
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
}

// Each box of a run offers "no more such messages"; once ticked, the run goes
// on without boxes, and the window still lists every message with its image.
// The next search shows its boxes again.
TEST_F(MainWindowTest, NoMoreMessagesSilencesTheBoxesOfThisSearchOnly) {
  const Bytes not_an_atr(92176, 0);
  std::vector<std::string> broken;
  for (int n = 1; n <= 5; ++n) {
    const std::string name = "BAD" + std::to_string(n) + ".ATR";
    work_.Write(name, not_an_atr);
    work_.Write("GOOD" + std::to_string(n) + ".ATR", DiskWith("G" + std::to_string(n), "COM").Atr());
    broken.push_back(BytesFromPath(work_.path() / name));
  }
  StartIn(work_.Folder());
  const QString no_more = QString::fromUtf8("Keine solchen Meldungen mehr während dieser Suche zeigen");
  const auto check_messages = [&] {
    ASSERT_EQ(Main().SearchMessages().size(), broken.size());
    for (std::size_t k = 0; k < broken.size(); ++k) {
      EXPECT_EQ(Main().SearchMessages()[k].image_path, broken[k]);
      EXPECT_EQ(Main().SearchMessages()[k].message, "unbekanntes Format");
    }
    EXPECT_EQ(state_->results.ERRLISTE.size(), broken.size());
    EXPECT_EQ(Text("LabelResult"), "5");
  };

  prompter_.check_box_answers = {false, true};  // ticked in the second box
  Search("*.com");
  EXPECT_EQ(prompter_.calls.filter("error:"),
            (QStringList{"error:unbekanntes Format\n" + QString::fromStdString(broken[0]),
                         "error:unbekanntes Format\n" + QString::fromStdString(broken[1])}));
  EXPECT_EQ(prompter_.check_box_texts, (QStringList{no_more, no_more}));
  EXPECT_TRUE(Main().MessagesSilenced());
  check_messages();

  prompter_.calls.clear();
  prompter_.check_box_texts.clear();
  Search("*.com");
  EXPECT_EQ(prompter_.calls.filter("error:").size(), 5);
  EXPECT_EQ(prompter_.check_box_texts.size(), 5);
  EXPECT_FALSE(Main().MessagesSilenced());
  check_messages();
}

// A sub-folder removed while a box of the run is open is passed over: the
// activation after the box neither warns that the work folder is gone nor
// forgets the work folder, and the run ends where it began.
TEST_F(MainWindowTest, ASubFolderVanishingWhileABoxIsOpenIsPassedOverQuietly) {
  work_.Write("TOP.ATR", DiskWith("TOP", "COM").Atr());
  work_.Write("SUB/A1.ATR", Bytes(92176, 0));  // no ATR mark: a box
  work_.Write("SUB/B.ATR", DiskWith("B", "COM").Atr());
  work_.Write("SUB/DEEPER/C.ATR", DiskWith("C", "COM").Atr());
  StartIn(work_.Folder());
  prompter_.while_error_box_open = [&] { fs::remove_all(work_.path() / "SUB"); };
  Search("*.com");
  EXPECT_EQ(prompter_.calls,
            (QStringList{"modal:FindForm",
                         "error:unbekanntes Format\n" + Label(work_.path() / "SUB/A1.ATR")}));
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_EQ(Text("LabelPcDirectory"), Label(work_.path()));
  EXPECT_TRUE(FindEnabled());
  EXPECT_GE(state_->main.FUND, 1);
  EXPECT_EQ(ListLines(), (QStringList{"[..]", QString("TOP.ATR              ") + kSingleDensityAtrSize}));
}

// The run waits for each error box; the window shows where the run stands.
TEST_F(MainWindowTest, AnErrorBoxHoldsTheRunUntilItIsClosed) {
  work_.Write("A.ATR", DiskWith("A", "COM").Atr());
  work_.Write("B.ATR", Bytes(92176, 0));  // no ATR mark
  work_.Write("C.ATR", DiskWith("C", "COM").Atr());
  work_.Write("D.ATR", DiskWith("D", "COM").Atr());
  StartIn(work_.Folder());
  QString count_at_box;
  int row_at_box = -1;
  std::int64_t found_at_box = -1;
  std::int64_t found_after_a_while = -1;
  prompter_.while_error_box_open = [&] {
    count_at_box = Text("LabelResult");
    row_at_box = PcList()->currentRow();
    // The worker waits for the box, so the state stands still meanwhile.
    found_at_box = state_->main.FUND;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    found_after_a_while = state_->main.FUND;
  };
  StartSlowSearch("dos.sys");
  WaitForSearchEnd();
  EXPECT_EQ(prompter_.calls,
            (QStringList{"modal:FindForm",
                         "error:unbekanntes Format\n" + Label(work_.path() / "B.ATR")}));
  EXPECT_EQ(count_at_box, "1");
  EXPECT_EQ(row_at_box, 2);  // [..], A.ATR, B.ATR
  EXPECT_EQ(found_at_box, 1);
  EXPECT_EQ(found_after_a_while, 1);
  EXPECT_EQ(state_->main.FUND, 3);
  EXPECT_EQ(Text("LabelResult"), "3");
  EXPECT_EQ(state_->results.ERRLISTE, std::vector<std::string>{"B.ATR"});
}

// While a run goes, the commands that would touch the program state wait;
// Info, Help, Quit and the toolbar stay. Afterwards all are back.
TEST_F(MainWindowTest, CommandsWaitWhileARunGoesAndComeBackAfterIt) {
  WriteTwoFoldersOfImages(work_);
  StartIn(work_.Folder());
  Main().show();
  const fs::path folder_before = fs::current_path();
  auto* cancel_button = Main().findChild<QToolButton*>("CancelSearchButton");
  ASSERT_NE(cancel_button, nullptr);
  EXPECT_FALSE(cancel_button->isVisible());
  EXPECT_FALSE(Action("CancelSearch")->isEnabled());
  EXPECT_EQ(Action("CancelSearch")->text(), "Abbruch");

  StartSlowSearch("dos.sys");
  for (const char* name : {"MenuItemOpen", "MenuItemFind", "MenuItemSprache", "MenuItemAnzeigen"}) {
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  }
  for (const char* name : {"CancelSearch", "MenuItemInfo", "MenuItemHelp", "MenuItemBeenden",
                           "MenuItemSymbolleiste"}) {
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  }
  EXPECT_TRUE(cancel_button->isVisible());
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
  // Double-click and Enter on a folder line leave the folder as it is.
  OpenLine("[SUB]");
  QTest::keyClick(PcList(), Qt::Key_Return);
  EXPECT_EQ(fs::current_path(), folder_before);
  // Info opens meanwhile, and its closing does not re-read the folder.
  prompter_.modal_answers.push_back([](QDialog& dialog) {
    dialog.accept();
    return dialog.result();
  });
  Action("MenuItemInfo")->trigger();
  EXPECT_TRUE(Main().SearchRunning());

  WaitForSearchEnd();
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:FindForm", "modal:InfoForm"}));
  for (const char* name : {"MenuItemOpen", "MenuItemFind", "MenuItemSprache", "MenuItemAnzeigen"}) {
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  }
  EXPECT_FALSE(Action("CancelSearch")->isEnabled());
  EXPECT_FALSE(cancel_button->isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(state_->results.cancelled);
  EXPECT_EQ(state_->main.FUND, kImagesInTwoFolders);
  EXPECT_EQ(Text("LabelResult"), QString::number(kImagesInTwoFolders));
  // The run ended back in the work folder, its first line selected.
  EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
  EXPECT_EQ(ListLines().at(1), "[SUB]");
  EXPECT_EQ(PcList()->currentRow(), 0);
}

// Cancel by the button and by Escape: the run stops within 100 ms, keeps what
// it found, and its report says so in its first line.
TEST_F(MainWindowTest, CancelByButtonAndByEscapeKeepsWhatWasFound) {
  WriteTwoFoldersOfImages(work_);
  StartIn(work_.Folder());
  Main().show();
  const auto click_button = [this] {
    QTest::mouseClick(Main().findChild<QToolButton*>("CancelSearchButton"), Qt::LeftButton);
  };
  const auto press_escape = [] {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  };
  const struct {
    const char* way;
    std::function<void()> cancel;
  } ways[] = {{"button", click_button}, {"Escape", press_escape}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    prompter_.calls.clear();
    StartSlowSearch("dos.sys");
    ASSERT_TRUE(WaitForHits(3));
    // The key goes where the focus is, in the main window once the search
    // dialog has gone.
    Main().activateWindow();
    if (!QTest::qWaitFor([this] { return QApplication::activeWindow() == &Main(); }, 1000)) {
      WaitForSearchEnd();
      GTEST_SKIP() << "no active window on this platform";
    }
    QElapsedTimer since_cancel;
    since_cancel.start();
    way.cancel();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Main().SearchRunning(); }, 2000));
    EXPECT_LT(since_cancel.elapsed(), 100);

    const std::int64_t found = state_->main.FUND;
    EXPECT_TRUE(state_->results.cancelled);
    EXPECT_GE(found, 3);
    EXPECT_LT(found, kImagesInTwoFolders);
    EXPECT_EQ(Text("LabelResult"), QString::number(found));
    EXPECT_EQ(state_->main.WORK_DIR, work_.Folder());
    EXPECT_EQ(Text("LabelPcDirectory"), Label(work_.path()));
    EXPECT_TRUE(FindEnabled());
    ASSERT_TRUE(DisplayEnabled());

    std::vector<std::string> report;
    prompter_.modal_answers.push_back([&](QDialog& dialog) {
      report = windows_->TextForm.ReportLines().Lines();
      dialog.reject();
      return dialog.result();
    });
    Action("MenuItemAnzeigen")->trigger();
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.front(), "Suche abgebrochen");
    EXPECT_EQ(std::count_if(report.begin(), report.end(),
                            [](const std::string& line) {
                              return line.find(": DOS.SYS") != std::string::npos;
                            }),
              found);
    EXPECT_EQ(prompter_.calls, (QStringList{"modal:FindForm", "modal:TextForm"}));
  }
}

// Quit during a run asks as always; Yes stops the run, waits for its thread,
// writes the settings and closes.
TEST_F(MainWindowTest, QuitDuringARunAsksStopsTheRunAndWritesTheSettings) {
  WriteTwoFoldersOfImages(work_);
  StartIn(work_.Folder());
  Main().show();
  QCoreApplication::processEvents();
  const int threads_before = ThreadsOfThisProcess();
  WriteSettingsText("\r\nen\r\n");  // to see that Quit writes the file
  StartSlowSearch("dos.sys");
  ASSERT_TRUE(WaitForHits(2));

  prompter_.yes_no_answers.push_back(false);
  Action("MenuItemBeenden")->trigger();
  EXPECT_TRUE(Main().SearchRunning());
  prompter_.yes_no_answers.push_back(true);
  // Quit returns at once: the window's thread never waits for the run, and
  // the window quits once the run has ended.
  QElapsedTimer answer;
  answer.start();
  Action("MenuItemBeenden")->trigger();
  EXPECT_LT(answer.elapsed(), 500);
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:FindForm", "yesno:Programm wirklich beenden?",
                                          "yesno:Programm wirklich beenden?"}));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Main().isVisible(); }, 5000));
  EXPECT_FALSE(Main().SearchRunning());
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  EXPECT_TRUE(state_->results.cancelled);
  EXPECT_LT(state_->main.FUND, kImagesInTwoFolders);
  EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");
  EXPECT_FALSE(Main().isVisible());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The close box during a run stops the run and closes the window when it has
// ended; the end of the windows during a run waits for its thread. The close
// box asks nothing and writes nothing.
TEST_F(MainWindowTest, CloseBoxOrTheWindowsEndDuringARunStopIt) {
  WriteTwoFoldersOfImages(work_);
  StartIn(work_.Folder());
  Main().show();
  QCoreApplication::processEvents();
  const int threads_before = ThreadsOfThisProcess();
  StartSlowSearch("dos.sys");
  ASSERT_TRUE(WaitForHits(1));
  // The close box asks the run to stop and returns at once; the window goes
  // when the run has ended.
  QElapsedTimer answer;
  answer.start();
  EXPECT_FALSE(Main().close());
  EXPECT_LT(answer.elapsed(), 500);
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Main().isVisible(); }, 5000));
  EXPECT_FALSE(Main().SearchRunning());
  EXPECT_TRUE(state_->results.cancelled);
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  EXPECT_EQ(prompter_.calls, QStringList{"modal:FindForm"});
  EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");

  Main().show();
  StartSlowSearch("dos.sys");
  ASSERT_TRUE(WaitForHits(1));
  windows_.reset();
  EXPECT_EQ(ThreadsOfThisProcess(), threads_before);
  EXPECT_TRUE(state_->results.cancelled);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// The window paints the run as it goes: the hit count moves, the list follows
// the image being searched at most once a tick (never once per image), and a
// picture of the window in the middle of the run shows it.
TEST_F(MainWindowTest, TheWindowShowsTheRunAsItGoes) {
  WriteTwoFoldersOfImages(work_);
  StartIn(work_.Folder());
  Main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  int selections = 0;
  QObject::connect(PcList(), &QListWidget::currentRowChanged, [&selections] { ++selections; });
  QElapsedTimer run_time;
  run_time.start();
  StartSlowSearch("dos.sys");
  QStringList counts_seen;
  bool grabbed = false;
  while (Main().SearchRunning()) {
    QTest::qWait(5);
    const QString count = Text("LabelResult");
    if (counts_seen.isEmpty() || counts_seen.last() != count) counts_seen << count;
    if (!grabbed && count.toInt() >= kImagesInTwoFolders / 4) {
      Grab("main_window_during_search.png");
      grabbed = true;
    }
  }
  EXPECT_TRUE(grabbed);
  // The count moves through at least two values between none and all: the
  // hits lie unevenly (few in the first folder, many in SUB), so how many
  // values a 5 ms look catches depends on the readers' pace.
  EXPECT_GE(counts_seen.size(), 4) << counts_seen.join(' ').toStdString();
  EXPECT_EQ(counts_seen.last(), QString::number(kImagesInTwoFolders));
  // A selection per 40 ms tick, and one for each new list: far fewer than
  // the 40 images and the folder lines.
  EXPECT_LE(selections, run_time.elapsed() / 40 + 6);
  EXPECT_LT(selections, kImagesInTwoFolders);
  Grab("main_window_after_slow_search.png");
}

TEST_F(MainWindowTest, QuitAskedYesWritesTheSettingsAndCloses) {
  work_.MakeFolder("GAMES");
  StartIn(work_.Folder());
  OpenLine("[GAMES]");
  home_.Write("atari.tmp", Bytes(128));
  Main().show();

  prompter_.yes_no_answers.push_back(false);
  Action("MenuItemBeenden")->trigger();
  EXPECT_EQ(prompter_.calls, QStringList{"yesno:Programm wirklich beenden?"});
  EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");
  EXPECT_TRUE(Main().isVisible());
  EXPECT_TRUE(fs::exists(WorkingCopy()));
  EXPECT_EQ(state_->main.WORK_DIR, Folder(work_.path() / "GAMES"));

  state_->language.SetSPRACHE("en");
  prompter_.yes_no_answers.push_back(true);
  Action("MenuItemBeenden")->trigger();
  EXPECT_EQ(SettingsText(), Folder(work_.path() / "GAMES") + "\r\nen\r\n");
  EXPECT_FALSE(Main().isVisible());
  EXPECT_TRUE(fs::exists(WorkingCopy()));  // a file of that name is not the program's
}

TEST_F(MainWindowTest, QuitWithAFailedWriteStaysOpen) {
  StartIn(work_.Folder());
  // The settings file as a link to a file whose name is as long as a name may
  // be: no temporary file can be made beside it.
  const std::string longest_name(255, 'c');
  fs::rename(home_.path() / "brenvik.cfg", home_.path() / longest_name);
  fs::create_symlink(longest_name, home_.path() / "brenvik.cfg");
  Main().show();
  prompter_.yes_no_answers.push_back(true);
  Action("MenuItemBeenden")->trigger();
  ASSERT_EQ(prompter_.calls.size(), 2);
  EXPECT_TRUE(prompter_.calls.at(1).startsWith("error:"));
  EXPECT_TRUE(prompter_.calls.at(1).endsWith("/" + QString::fromStdString(longest_name)));
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");
}

TEST_F(MainWindowTest, CloseBoxClosesWithoutAskingOrWriting) {
  work_.MakeFolder("GAMES");
  StartIn(work_.Folder());
  OpenLine("[GAMES]");
  home_.Write("atari.tmp", Bytes(128));
  Main().show();
  EXPECT_TRUE(Main().close());
  EXPECT_TRUE(prompter_.calls.isEmpty());
  EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");
  EXPECT_TRUE(fs::exists(WorkingCopy()));
}

TEST_F(MainWindowTest, LanguageDialogOkSwitchesAtOnceCancelKeeps) {
  StartIn(work_.Folder());
  const auto pick_english = [this](bool ok) {
    prompter_.modal_answers.push_back([this, ok](QDialog& dialog) {
      TCfgForm& cfg = windows_->CfgForm;
      cfg.ComboBox1()->setCurrentIndex(1);
      (ok ? cfg.OkButton() : cfg.AbbrButton())->click();
      return dialog.result();
    });
    Action("MenuItemSprache")->trigger();
  };
  pick_english(false);
  EXPECT_EQ(state_->language.SPRACHE(), "de");
  EXPECT_EQ(Action("MenuItemFind")->text(), "Atari-File suchen");

  pick_english(true);
  EXPECT_EQ(state_->language.SPRACHE(), "en");
  EXPECT_EQ(Action("MenuItemFind")->text(), "Find Atari file");
  EXPECT_EQ(Action("MenuItemFind")->toolTip(), "Find Atari files");
  EXPECT_EQ(Text("StaticText4"), "Search for:");
  EXPECT_EQ(Text("StaticText2"), "Disk-Images");
  EXPECT_EQ(Main().menuBar()->actions().at(2)->text(), "&Tools");
  // Kept only by a confirmed Quit.
  EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:CfgForm", "modal:CfgForm"}));
}

// The window can be resized: the list takes what it gains (and gives up what
// it loses, down to 100 pixels), the folder and search text frames take the
// width, the hit count moves right with the window's edge.
TEST_F(MainWindowTest, TheWindowResizesAndTheListGrowsWithIt) {
  StartIn(work_.Folder());
  Main().show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
  const QSize designed = Main().size();
  const auto frame = [this](const char* name) {
    return Main().findChild<QFrame*>(name)->geometry();
  };
  const QRect folder_frame = frame("Bevel2");
  const QRect search_frame = frame("Bevel3");
  const QRect hits_frame = frame("Bevel6");
  const QPoint hits = Main().findChild<QLabel*>("LabelResult")->pos();
  EXPECT_EQ(Main().minimumSize().width(), designed.width());
  EXPECT_EQ(Main().minimumSize().height(), designed.height() - 220);

  Main().resize(designed + QSize(200, 150));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Main().centralWidget()->width() == 520; }, 1000));
  EXPECT_EQ(Main().centralWidget()->size(), QSize(520, 630));
  EXPECT_EQ(PcList()->geometry(), QRect(26, 96, 482, 470));
  EXPECT_EQ(frame("Bevel2"), folder_frame.adjusted(0, 0, 200, 0));
  EXPECT_EQ(frame("Bevel3"), search_frame.adjusted(0, 0, 200, 0));
  EXPECT_EQ(frame("Bevel6"), hits_frame.translated(200, 0));
  EXPECT_EQ(Main().findChild<QLabel*>("LabelResult")->pos(), hits + QPoint(200, 0));
  EXPECT_EQ(Main().findChild<QWidget*>("IconLeiste")->width(), 520);
  Grab("main_window_resized.png");

  // Hiding the toolbar takes 35 pixels off the window, not off the list.
  Action("MenuItemSymbolleiste")->trigger();
  EXPECT_EQ(Main().height(), designed.height() + 150 - 35);
  EXPECT_EQ(PcList()->height(), 470);
  Action("MenuItemSymbolleiste")->trigger();
  EXPECT_EQ(PcList()->height(), 470);

  // As small as it goes: the designed width, the list 100 pixels high.
  Main().resize(100, 100);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Main().size() == Main().minimumSize(); }, 1000));
  EXPECT_EQ(PcList()->geometry(), QRect(26, 96, 282, 100));
}

// Shrunk as far as it goes, in either language and with or without its
// toolbar, the window keeps every field whole inside it: the folder, the
// search text, the hit count and its Cancel button, and lines of the list.
TEST_F(MainWindowTest, AtItsSmallestSizeEveryFieldStaysWhole) {
  for (const char* language : {"de", "en"}) {
    for (const bool toolbar : {true, false}) {
      SCOPED_TRACE(std::string(language) + (toolbar ? " with toolbar" : " without toolbar"));
      StartIn(work_.Folder(), language);
      Main().show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
      if (!toolbar) Action("MenuItemSymbolleiste")->trigger();
      Main().resize(1, 1);
      ASSERT_TRUE(QTest::qWaitFor([&] { return Main().size() == Main().minimumSize(); }, 1000));
      const QWidget* client = Main().centralWidget();
      for (const char* name : {"Bevel2", "LabelPcDirectory", "StaticText4", "Bevel3",
                               "LabelSuchtext", "StaticText6", "Bevel6", "LabelResult",
                               "CancelSearchButton", "PcList"}) {
        const auto* field = Main().findChild<QWidget*>(name);
        ASSERT_NE(field, nullptr) << name;
        const QRect place(field->mapTo(client, QPoint(0, 0)), field->size());
        EXPECT_TRUE(client->rect().contains(place))
            << name << " at " << place.x() << "," << place.y() << " " << place.width() << "x"
            << place.height() << " in " << client->width() << "x" << client->height();
      }
      EXPECT_GE(PcList()->height(), 100);
      // The menu bar keeps its titles on one line.
      EXPECT_LE(Main().menuBar()->height(), Main().menuBar()->sizeHint().height());
      windows_.reset();
    }
  }
}

// Size and place of the window are kept for the next start in a file of their
// own beside brenvik.cfg, however the window closes; brenvik.cfg keeps its
// two lines.
TEST_F(MainWindowTest, SizeAndPlaceAreKeptBesideTheSettingsFile) {
  const fs::path kept = home_.path() / "brenvik-windows.ini";
  const struct {
    const char* way;
    QRect place;
  } ways[] = {{"Quit", QRect(200, 100, 480, 700)}, {"close box", QRect(60, 40, 400, 520)}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    StartIn(work_.Folder());
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    Main().resize(way.place.size());
    Main().move(way.place.topLeft());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().size() == way.place.size(); }, 1000));
    if (std::string(way.way) == "Quit") {
      prompter_.yes_no_answers.push_back(true);
      Action("MenuItemBeenden")->trigger();
    } else {
      EXPECT_TRUE(Main().close());
    }
    EXPECT_FALSE(Main().isVisible());
    EXPECT_EQ(SettingsText(), work_.Folder() + "\r\nde\r\n");
    ASSERT_TRUE(fs::exists(kept));
    windows_.reset();

    Start();
    EXPECT_EQ(Main().pos(), way.place.topLeft());
    EXPECT_EQ(Main().size(), way.place.size());
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    EXPECT_EQ(PcList()->size(),
              QSize(282, 320) + way.place.size() - QSize(320, 480 + Main().menuBar()->height()));
    windows_.reset();
  }
}

// A long folder path is cut in its middle and a long search text at its end,
// each inside its frame and whole in its tool tip; a seven-digit hit count
// fits its frame. A wider window shows more of the path.
TEST_F(MainWindowTest, LongTextsStayInsideTheirFrames) {
  const fs::path deep = work_.MakeFolder(std::string(60, 'a') + "/" + std::string(60, 'b') + "/END");
  const QString path = Label(deep);
  for (const char* language : {"de", "en"}) {
    SCOPED_TRACE(language);
    StartIn(Folder(deep), language);
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    Search("wwwwwwww.www");
    Main().ShowHitCount("1234567");
    const auto inside = [this](const char* label_name, const char* frame_name) {
      const auto* label = Main().findChild<QLabel*>(label_name);
      const QRect frame = Main().findChild<QFrame*>(frame_name)->geometry();
      const int text_right =
          label->x() + QFontMetrics(label->font()).horizontalAdvance(label->text());
      EXPECT_LE(label->geometry().right(), frame.right() - 1) << label_name;
      EXPECT_LE(text_right, frame.right() - 1) << label_name;
    };
    const auto* folder = Main().findChild<QLabel*>("LabelPcDirectory");
    EXPECT_EQ(folder->toolTip(), path);
    EXPECT_TRUE(folder->text().startsWith("/")) << folder->text().toStdString();
    EXPECT_TRUE(folder->text().endsWith("/END")) << folder->text().toStdString();
    EXPECT_TRUE(folder->text().contains(QChar(0x2026))) << folder->text().toStdString();
    inside("LabelPcDirectory", "Bevel2");

    const auto* search = Main().findChild<QLabel*>("LabelSuchtext");
    EXPECT_EQ(search->toolTip(), "WWWWWWWW.WWW");
    EXPECT_TRUE(search->text().startsWith("WWW")) << search->text().toStdString();
    inside("LabelSuchtext", "Bevel3");
    EXPECT_LT(search->geometry().right(), Main().findChild<QLabel*>("StaticText6")->x());

    EXPECT_EQ(Text("LabelResult"), "1234567");
    inside("LabelResult", "Bevel6");
    Grab(QString("main_window_long_texts_%1.png").arg(language));

    Main().resize(1200, Main().height());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().width() == 1200; }, 1000));
    EXPECT_EQ(folder->text(), path);
    EXPECT_EQ(search->text(), "WWWWWWWW.WWW");
    inside("LabelPcDirectory", "Bevel2");
    windows_.reset();
  }
}

// Until a folder is open the empty list says how to open one, in the
// language of the windows.
TEST_F(MainWindowTest, TheEmptyListAsksToOpenAFolderFirst) {
  const struct {
    const char* language;
    const char* hint;
  } languages[] = {{"de", "Bitte zuerst ein Verzeichnis öffnen (Strg+V)"},
                   {"en", "Open a directory first (Ctrl+V)"}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    StartIn("", l.language);
    Main().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    const auto* hint = Main().findChild<QLabel*>("EmptyListHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(PcList()->count(), 0);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), QString::fromUtf8(l.hint));
    EXPECT_TRUE(PcList()->rect().contains(hint->geometry()));
    EXPECT_LE(hint->heightForWidth(hint->width()), hint->height());  // no line cut off
    Grab(QString("main_window_first_start_%1.png").arg(l.language));

    prompter_.folder_answers.push_back(Label(work_.path()));
    Action("MenuItemOpen")->trigger();
    EXPECT_FALSE(hint->isVisible());
    windows_.reset();
  }
}

TEST_F(MainWindowTest, ToolbarHidesAndShowsWithA35PixelStep) {
  StartIn(work_.Folder());
  QWidget* toolbar = Main().findChild<QWidget*>("IconLeiste");
  QWidget* panel = Main().findChild<QWidget*>("ListenPanel");
  const int height = Main().height();
  Action("MenuItemSymbolleiste")->trigger();
  EXPECT_FALSE(Action("MenuItemSymbolleiste")->isChecked());
  EXPECT_TRUE(toolbar->isHidden());
  EXPECT_EQ(Main().height(), height - 35);
  EXPECT_EQ(panel->y(), 32 - 35);
  Action("MenuItemSymbolleiste")->trigger();
  EXPECT_TRUE(Action("MenuItemSymbolleiste")->isChecked());
  EXPECT_FALSE(toolbar->isHidden());
  EXPECT_EQ(Main().height(), height);
  EXPECT_EQ(panel->y(), 32);
}

TEST_F(MainWindowTest, InfoAndHelpCommands) {
  StartIn(work_.Folder(), "en");
  prompter_.modal_answers.push_back([](QDialog& dialog) {
    dialog.accept();
    return dialog.result();
  });
  Action("MenuItemInfo")->trigger();
  // No help document in this home folder.
  Action("MenuItemHelp")->trigger();
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:InfoForm", "error:Help file not found\n" +
                                                                Label(home_.path()) +
                                                                "/BRENVIK_HELPen.pdf"}));

  home_.Write("BRENVIK_HELPen.pdf", Bytes(10));
  Action("MenuItemHelp")->trigger();
  const QString document = Label(home_.path()) + "/BRENVIK_HELPen.pdf";
  EXPECT_EQ(prompter_.calls.last(), "open:" + document);

  // No viewer for PDF files installed.
  prompter_.open_document_result = false;
  Action("MenuItemHelp")->trigger();
  EXPECT_EQ(prompter_.calls.mid(3),
            (QStringList{"open:" + document, "error:PDF viewer could not be started\n" + document}));
}

// The work folder is removed while the search dialog is open: no search runs,
// and the earlier search's hits are not left to be shown under the new text.
TEST_F(MainWindowTest, WorkFolderGoneWhileTheSearchDialogIsOpenLeavesNothingToDisplay) {
  work_.Write("GAMES/ALPHA.ATR", DiskWith("ALPHA", "COM").Atr());
  StartIn(work_.Folder() + "GAMES/");
  Search("alpha.com");
  ASSERT_TRUE(DisplayEnabled());
  ASSERT_FALSE(state_->results.RLISTE.empty());

  prompter_.calls.clear();
  prompter_.modal_answers.push_back([this](QDialog& dialog) {
    TFindForm& find = windows_->FindForm;
    find.EditFind()->setText("dos.sys");
    fs::remove_all(work_.path() / "GAMES");
    find.FindButton()->click();
    return dialog.result();
  });
  Action("MenuItemFind")->trigger();
  EXPECT_EQ(prompter_.calls, (QStringList{"modal:FindForm",
                                          "warning:Arbeitsverzeichnis wurde nicht gefunden"}));
  EXPECT_FALSE(DisplayEnabled());
  EXPECT_TRUE(state_->results.RLISTE.empty());
  EXPECT_EQ(Text("LabelSuchtext"), "");
  EXPECT_EQ(Text("LabelResult"), "0");
  // Until another folder is chosen there is nothing to search.
  EXPECT_TRUE(state_->main.WORK_DIR.empty());
  EXPECT_FALSE(FindEnabled());
}

// Started from a folder that has been deleted, the program has no home folder:
// it says so and writes no settings file, least of all into the root.
TEST_F(MainWindowTest, StartedFromADeletedFolderSaysSoAndWritesNoSettings) {
  const fs::path gone = home_.MakeFolder("gone");
  fs::current_path(gone);
  fs::remove(gone);
  const bool root_settings_before = fs::exists("/brenvik.cfg");
  Start();
  EXPECT_EQ(prompter_.calls, QStringList{"error:Programmordner nicht lesbar, Einstellungen werden "
                                         "nicht gespeichert"});
  Main().FormActivate();
  EXPECT_TRUE(state_->main.WORK_DIR.empty());
  EXPECT_FALSE(FindEnabled());

  prompter_.yes_no_answers.push_back(true);
  Action("MenuItemBeenden")->trigger();
  EXPECT_EQ(prompter_.calls.size(), 2);  // no error box: there was nothing to write
  EXPECT_EQ(fs::exists("/brenvik.cfg"), root_settings_before);
  EXPECT_FALSE(fs::exists(home_.path() / "brenvik.cfg"));
  EXPECT_FALSE(fs::exists(gone));
}

// The first showing of the window runs its activation: the stored folder is
// listed and the language applied without any other call.
TEST_F(MainWindowTest, FirstShowingRunsTheActivation) {
  work_.Write("ZORK.ATR", DiskWith("ZORK", "COM").Atr());
  WriteSettingsText(work_.Folder() + "\r\nen\r\n");
  Start();
  EXPECT_EQ(PcList()->count(), 0);
  Main().show();
  QCoreApplication::processEvents();
  EXPECT_EQ(ListLines(), (QStringList{"[..]", QString("ZORK.ATR             ") + kSingleDensityAtrSize}));
  EXPECT_EQ(Action("MenuItemFind")->text(), "Find Atari file");
  EXPECT_TRUE(FindEnabled());
}

// Key presses, sent where the keyboard focus is, reach the commands.
TEST_F(MainWindowTest, ShortcutKeysReachTheirCommands) {
  StartIn(work_.Folder());
  Main().show();
  const auto press = [this](int key, Qt::KeyboardModifiers modifiers) {
    Main().activateWindow();
    if (!QTest::qWaitForWindowActive(&Main())) return false;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus != nullptr ? focus : &Main(), static_cast<Qt::Key>(key), modifiers);
    return true;
  };
  const auto cancel = [](QDialog& dialog) {
    dialog.reject();
    return dialog.result();
  };
  prompter_.folder_answers.push_back(QString());
  prompter_.modal_answers.push_back(cancel);
  prompter_.modal_answers.push_back(cancel);
  prompter_.yes_no_answers.push_back(false);
  Main().EnableDisplayCommand(true);  // as after a search with hits

  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* call;
  } keys[] = {
      {Qt::Key_A, Qt::ControlModifier, "modal:TextForm"},
      {Qt::Key_V, Qt::ControlModifier, "folder"},
      {Qt::Key_F, Qt::ControlModifier, "modal:FindForm"},
      {Qt::Key_F1, Qt::NoModifier, "error:Hilfedatei nicht gefunden"},
      {Qt::Key_Q, Qt::ControlModifier, "yesno:Programm wirklich beenden?"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.call);
    prompter_.calls.clear();
    if (!press(k.key, k.modifiers)) GTEST_SKIP() << "no active window on this platform";
    ASSERT_EQ(prompter_.calls.size(), 1) << prompter_.calls.join('|').toStdString();
    EXPECT_TRUE(prompter_.calls.front().startsWith(k.call)) << prompter_.calls.front().toStdString();
  }
}

// Alt and a menu's first letter open that menu, in either language.
TEST_F(MainWindowTest, EveryMenuOpensWithItsAccessKey) {
  const struct {
    const char* language;
    Qt::Key keys[4];
  } languages[] = {{"de", {Qt::Key_D, Qt::Key_A, Qt::Key_B, Qt::Key_H}},
                   {"en", {Qt::Key_F, Qt::Key_V, Qt::Key_T, Qt::Key_H}}};
  for (const auto& l : languages) {
    SCOPED_TRACE(l.language);
    StartIn(work_.Folder(), l.language);
    Main().show();
    Main().activateWindow();
    if (!QTest::qWaitForWindowActive(&Main())) GTEST_SKIP() << "no active window on this platform";
    const QList<QAction*> menus = Main().menuBar()->actions();
    ASSERT_EQ(menus.size(), 4);
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(menus[k]->text().toStdString());
      EXPECT_EQ(QKeySequence::mnemonic(menus[k]->text()), QKeySequence(Qt::ALT | l.keys[k]));
      QTest::keyClick(QApplication::focusWidget(), l.keys[k], Qt::AltModifier);
      EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() != nullptr; }, 1000));
      EXPECT_EQ(QApplication::activePopupWidget(), menus[k]->menu());
      if (QApplication::activePopupWidget() != nullptr) QApplication::activePopupWidget()->close();
    }
  }
}

// A double-click with the mouse on a folder line enters the folder.
TEST_F(MainWindowTest, MouseDoubleClickEntersAFolder) {
  work_.Write("GAMES/PACMAN.ATR", DiskWith("PACMAN", "COM").Atr());
  StartIn(work_.Folder());
  Main().show();
  const QList<QListWidgetItem*> items = PcList()->findItems("[GAMES]", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  const QPoint centre = PcList()->visualItemRect(items.front()).center();
  QTest::mouseClick(PcList()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseDClick(PcList()->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  EXPECT_EQ(state_->main.WORK_DIR, Folder(work_.path() / "GAMES"));
  EXPECT_EQ(ListLines(), (QStringList{"[..]", QString("PACMAN.ATR           ") + kSingleDensityAtrSize}));
}

// Qt's own boxes and dialogs speak the language of the windows, and switch
// with it.
TEST_F(MainWindowTest, QtTextsFollowTheLanguage) {
  ASSERT_TRUE(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_de.qm"))
      << "Qt's translations are missing (Debian package qt6-translations-l10n)";
  const auto qt_texts = [] {
    QMessageBox box(QMessageBox::Warning, "?", "?", QMessageBox::Yes | QMessageBox::No);
    return QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
                       QCoreApplication::translate("QFileDialog", "Save As"),
                       QCoreApplication::translate("QFileDialog", "Find Directory"),
                       QCoreApplication::translate("QPrintDialog", "Print"),
                       QCoreApplication::translate("QFontDialog", "Select Font")};
  };
  StartIn(work_.Folder(), "de");
  EXPECT_EQ(qt_texts(), (QStringList{"&Ja", "&Nein", "Speichern unter", "Verzeichnis suchen",
                                     "Drucken", QString::fromUtf8("Schriftart auswählen")}));

  prompter_.modal_answers.push_back([this](QDialog& dialog) {
    windows_->CfgForm.ComboBox1()->setCurrentIndex(1);
    windows_->CfgForm.OkButton()->click();
    return dialog.result();
  });
  Action("MenuItemSprache")->trigger();
  const QStringList english = {"&Yes", "&No", "Save As", "Find Directory", "Print",
                               "Select Font"};
  EXPECT_EQ(qt_texts(), english);

  // The translation goes with the windows.
  state_->language.SetSPRACHE("de");
  Main().FormActivate();
  EXPECT_EQ(qt_texts().front(), "&Ja");
  windows_.reset();
  EXPECT_EQ(qt_texts(), english);
}

// The static texts are drawn in Arial's metric twin and fit the places
// designed for them, in both languages.
TEST_F(MainWindowTest, StaticTextsFitTheirFrames) {
  for (const char* language : {"de", "en"}) {
    SCOPED_TRACE(language);
    StartIn(work_.Folder(), language);
    const struct {
      const char* name;
      int width;
    } texts[] = {{"StaticText1", 83}, {"StaticText4", 77}, {"StaticText6", 47}, {"StaticText2", 78}};
    for (const auto& t : texts) {
      SCOPED_TRACE(t.name);
      const auto* label = Main().findChild<QLabel*>(t.name);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(QFontInfo(label->font()).family(), "Liberation Sans");
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), t.width)
          << label->text().toStdString();
      EXPECT_EQ(label->width(), t.width);  // the frame did not have to grow
    }
    EXPECT_EQ(QFontInfo(PcList()->font()).family(), "Liberation Mono");
  }
}

// One policy for the menus of both windows: captions only; the pictures
// belong to the tool buttons.
TEST_F(MainWindowTest, MenusShowCaptionsOnly) {
  StartIn(work_.Folder());
  const QList<QMenuBar*> bars = {Main().menuBar(),
                                 windows_->TextForm.findChild<QMenuBar*>("MainMenu")};
  int with_icon = 0;
  for (QMenuBar* bar : bars) {
    ASSERT_NE(bar, nullptr);
    for (QAction* menu : bar->actions()) {
      for (QAction* item : menu->menu()->actions()) {
        if (item->icon().isNull()) continue;
        ++with_icon;
        EXPECT_FALSE(item->isIconVisibleInMenu()) << item->objectName().toStdString();
      }
    }
  }
  EXPECT_EQ(with_icon, 9);  // the main window's five tool buttons, the report's four
}

}  // namespace
}  // namespace brenvik

namespace brenvik {
namespace {

// A search that runs out of memory ends with a box in the program's words,
// never the library's, and the window goes on.
TEST_F(MainWindowTest, ASearchThatRunsOutOfMemorySaysSoInItsOwnWords) {
  work_.Write("ALPHA.ATR", DiskWith("ALPHA", "COM").Atr());
  StartIn(work_.Folder());
  Main().SetSearchExaminer([](const FolderHandle&, const PFILES&, std::vector<ImageRecord>&,
                              const std::atomic<bool>*) { throw std::bad_alloc(); });
  AnswerSearchDialog("dos.sys");
  Action("MenuItemFind")->trigger();
  WaitForSearchEnd();
  EXPECT_EQ(prompter_.calls.filter("error:"), QStringList{"error:nicht genug Speicher"});
  EXPECT_TRUE(FindEnabled());
}

}  // namespace
}  // namespace brenvik
