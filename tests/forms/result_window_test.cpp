#include "forms/result_window.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QFile>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "forms/design_fonts.h"
#include "forms/qt_translations.h"
#include "forms/report_view.h"
#include "forms/window_settings.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/small_file_system.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::TempFolder;

// The report of a search for ZAXXON.COM that found one hit and skipped one
// SpartaDOS image.
void FillZaxxonSearch(ProgramState& state) {
  state.results.LISTENINIT();
  state.results.RLISTE = {"", ".../", "GAMES.ATR    : ZAXXON.COM"};
  state.results.EXCLISTE = {"SPARTA.ATR"};
  state.main.SUCHTEXT = "ZAXXON.COM";
  state.main.IMGCNT = 1;
  state.main.FUND = 1;
  state.main.WORK_DIR = "/home/atari/";
}

class ResultWindowTest : public ::testing::Test {
 protected:
  ResultWindowTest() {
    MapDesignFontsToMetricTwins();  // as the main window does when the program starts
    state.language.INITSPRACHEN();
    SetLanguage("de");
    std::string home = folder.Folder();
    home.pop_back();  // the home folder is kept without a trailing separator
    state.folders.STAMMPFAD = home;
    FillZaxxonSearch(state);
  }

  void SetLanguage(const char* code) {
    state.language.SetSPRACHE(code);
    state.language.SPRACHEWAEHLEN();
  }

  QStringList ShownLines() const { return window.TextFeld()->Text().split('\n'); }

  QAction* Action(const char* name) const { return window.findChild<QAction*>(name); }

  TempFolder folder;
  ProgramState state;
  testing::FakePrompter prompter;
  TTextForm window{state, prompter, nullptr};
};

TEST_F(ResultWindowTest, ReportInGerman) {
  window.show();
  const QStringList expected = {
      "Gesucht wurde:      ZAXXON.COM",
      "durchsuchte Images: 1",
      "Anzahl der Funde:   1",
      "",
      "Basisordner:",
      "/home/atari/",
      "",
      ".../",
      "GAMES.ATR    : ZAXXON.COM",
      "",
      "Nicht durchsucht wurden folgende Disk-Images mit",
      "Sparta-Dos bzw. anderen nicht DOS2-kompatiblen Formaten:",
      "",
      "SPARTA.ATR",
  };
  EXPECT_EQ(ShownLines(), expected);
  EXPECT_EQ(window.ReportLines().size(), 14u);
  EXPECT_EQ(window.windowTitle(), "Suchergebnisse");
  EXPECT_EQ(window.TextFeld()->FirstShownLine(), 0u);
  EXPECT_FALSE(window.TextFeld()->HasSelection());
}

TEST_F(ResultWindowTest, ReportInEnglishWithUnreadableImages) {
  SetLanguage("en");
  state.results.LISTENINIT();
  state.results.ERRLISTE = {"BROKEN.ATR", "TOOSMALL.XFD"};
  state.main.SUCHTEXT = "DOS.*";
  state.main.IMGCNT = 12;
  state.main.FUND = 3;  // the counters are shown, not the list sizes
  window.show();
  const QStringList expected = {
      "Searched was:       DOS.*",
      "explored images:    12",
      "number of hits:     3",
      "",
      "Basic dirctory:",
      "/home/atari/",
      "",
      "Other not readable images:",
      "",
      "BROKEN.ATR",
      "TOOSMALL.XFD",
  };
  EXPECT_EQ(ShownLines(), expected);
  EXPECT_EQ(window.windowTitle(), "Search results");
}

TEST_F(ResultWindowTest, ActivatingAgainShowsTheReportOnce) {
  window.show();
  const QString first = window.TextFeld()->Text();
  window.FormActivate();
  window.FormActivate();
  EXPECT_EQ(window.TextFeld()->Text(), first);
  EXPECT_EQ(ShownLines().size(), 14);
}

TEST_F(ResultWindowTest, EveryWayOfClosingReleasesTheLists) {
  const std::vector<std::pair<const char*, std::function<void(QDialog&)>>> endings = {
      {"Close command", [this](QDialog&) { Action("Schliessen")->trigger(); }},
      {"exit button", [this](QDialog&) { window.findChild<QToolButton*>("ExitButton")->click(); }},
      {"close box", [](QDialog& dialog) { dialog.close(); }},
      {"reject", [](QDialog& dialog) { dialog.reject(); }},
  };
  for (const auto& [how, ending] : endings) {
    SCOPED_TRACE(how);
    FillZaxxonSearch(state);
    prompter.modal_answers.push_back([&, ending = ending](QDialog& dialog) {
      EXPECT_FALSE(state.results.RLISTE.empty());
      ending(dialog);
      EXPECT_FALSE(dialog.isVisible());
      return dialog.result();
    });
    prompter.RunModal(window);
    EXPECT_TRUE(state.results.RLISTE.empty());
    EXPECT_TRUE(state.results.EXCLISTE.empty());
    EXPECT_TRUE(state.results.ERRLISTE.empty());
    // The counters stay as they were. The text area reads the lists where
    // they lie, so its text goes with them (a hidden window shows nothing).
    EXPECT_EQ(state.main.FUND, 1);
    EXPECT_EQ(window.TextFeld()->LineCount(), 0u);
  }
}

TEST_F(ResultWindowTest, MenuToolButtonsAndShortcuts) {
  window.show();
  struct Item {
    const char* action;
    const char* caption;
    const char* shortcut;
    const char* button;
    const char* hint;
  };
  const Item items[] = {
      {"Drucken", "Drucken ...", "Ctrl+P", "DruckButton", "Text drucken"},
      {"Speichern", "Speichern als ...", "Ctrl+S", "SaveButton", "Text auf PC speichern"},
      {"Schliessen", "Schließen", "Ctrl+Q", "ExitButton", "Ergebnisfenster beenden"},
      {"Symbolleiste", "Symbolleiste", "", nullptr, nullptr},
      {"Schriftart", "Schriftart ...", "F4", "FontButton", "Schriftart einstellen"},
      {"Inhalt", "Inhalt", "F1", nullptr, nullptr},
  };
  for (const Item& item : items) {
    SCOPED_TRACE(item.action);
    QAction* action = Action(item.action);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(item.caption));
    EXPECT_EQ(action->shortcut().toString(), item.shortcut);
    if (item.button != nullptr) {
      auto* button = window.findChild<QToolButton*>(item.button);
      ASSERT_NE(button, nullptr);
      EXPECT_EQ(button->defaultAction(), action);  // one action for menu and button
      EXPECT_EQ(button->toolTip(), QString::fromUtf8(item.hint));
      EXPECT_EQ(button->size(), QSize(29, 28));
      EXPECT_FALSE(action->icon().isNull());
    }
  }
  EXPECT_EQ(window.findChild<QToolButton*>("ExitButton")->pos(), QPoint(3, 2));
  EXPECT_EQ(window.findChild<QToolButton*>("DruckButton")->pos(), QPoint(75, 2));
  EXPECT_EQ(window.findChild<QToolButton*>("SaveButton")->pos(), QPoint(114, 2));
  EXPECT_EQ(window.findChild<QToolButton*>("FontButton")->pos(), QPoint(158, 2));

  QStringList titles;
  for (QAction* menu : window.findChild<QMenuBar*>("MainMenu")->actions()) {
    titles << menu->text();
  }
  // Each menu opens with Alt and its first letter.
  EXPECT_EQ(titles, (QStringList{"&Datei", "&Ansicht", "&Bearbeiten", "&Hilfe"}));
  QStringList file_items;
  for (QAction* entry : window.findChild<QMenu*>("Datei")->actions()) {
    file_items << (entry->isSeparator() ? "-" : entry->objectName());
  }
  EXPECT_EQ(file_items, (QStringList{"Drucken", "Speichern", "-", "Schliessen"}));

  SetLanguage("en");
  window.FormActivate();
  titles.clear();
  for (QAction* menu : window.findChild<QMenuBar*>("MainMenu")->actions()) {
    titles << menu->text();
  }
  EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Edit", "&Help"}));
  EXPECT_EQ(Action("Inhalt")->text(), "Content");
  EXPECT_EQ(window.findChild<QToolButton*>("ExitButton")->toolTip(), "Quit result modul");
}

TEST_F(ResultWindowTest, ShortcutKeysRunTheCommands) {
  window.show();
  window.activateWindow();
  if (!QTest::qWaitForWindowActive(&window)) GTEST_SKIP() << "no active window on this platform";
  prompter.font_answers.push_back(std::nullopt);
  prompter.save_file_answers.push_back(QString());
  prompter.printer_answers.push_back([](QPrinter&) { return false; });
  QTest::keyClick(&window, Qt::Key_F4);
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
  QTest::keyClick(&window, Qt::Key_F1);
  EXPECT_EQ(prompter.calls,
            (QStringList{"font", "save", "print",
                         QString::fromStdString("error:Hilfedatei nicht gefunden\n" +
                                                state.folders.STAMMPFAD + "/BRENVIK_HELP.pdf")}));
  QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(state.results.RLISTE.empty());
}

TEST_F(ResultWindowTest, WindowSizeFontAndPlace) {
  QWidget main_window;
  main_window.move(100, 80);
  TTextForm placed(state, prompter, &main_window);
  placed.show();
  EXPECT_EQ(placed.size(), QSize(850, 600));
  EXPECT_EQ(placed.pos(), QPoint(150, 100));
  const QFont font = placed.TextFeld()->font();
  EXPECT_EQ(font.family(), "Courier New");
  EXPECT_EQ(font.pointSize(), 10);
  EXPECT_TRUE(font.bold());
  // The text area fills the window below the toolbar.
  EXPECT_EQ(placed.IconLeiste()->height(), 32);
  EXPECT_EQ(placed.TextFeld()->geometry().top(), placed.IconLeiste()->geometry().bottom() + 1);
  EXPECT_EQ(placed.TextFeld()->geometry().bottom(), placed.height() - 1);

  TempFolder grabs;
  ASSERT_TRUE(placed.grab().save(QString::fromStdString((grabs.path() / "result.png").string())));
  if (qEnvironmentVariableIsSet("BRENVIK_KEEP_GRABS")) {
    placed.grab().save(qEnvironmentVariable("BRENVIK_KEEP_GRABS") + "/result_window.png");
  }
}

// Where the user leaves the window and the font chosen for the report are
// kept in the window settings file: a new window on the same file, as after a
// restart, opens there and in that font.
TEST_F(ResultWindowTest, PlaceAndFontAreKeptAcrossRestarts) {
  const QString file = QString::fromStdString((folder.path() / "brenvik-windows.ini").string());
  QFont chosen(QStringLiteral("DejaVu Sans"), 12);
  chosen.setItalic(true);
  {
    WindowSettings settings(file);
    window.SetWindowSettings(&settings);
    window.show();
    EXPECT_EQ(window.size(), QSize(850, 600));  // nothing stored yet
    window.move(120, 90);
    window.resize(700, 500);
    prompter.font_answers.push_back(chosen);
    window.SchriftartClick();
    window.hide();
    window.SetWindowSettings(nullptr);
  }
  ASSERT_TRUE(QFile::exists(file));

  WindowSettings settings(file);
  ProgramState next_state;
  next_state.language.INITSPRACHEN();
  FillZaxxonSearch(next_state);
  TTextForm next(next_state, prompter, nullptr);
  next.SetWindowSettings(&settings);
  next.show();
  EXPECT_EQ(next.pos(), QPoint(120, 90));
  EXPECT_EQ(next.size(), QSize(700, 500));
  EXPECT_EQ(next.TextFeld()->font().family(), "DejaVu Sans");
  EXPECT_EQ(next.TextFeld()->font().pointSize(), 12);
  EXPECT_TRUE(next.TextFeld()->font().italic());
  // A place that no longer fits the screen is brought back onto it.
  next.hide();
  next.move(5000, 4000);
  next.resize(3000, 2000);
  settings.StorePlace("TextForm", next);
  next.show();
  EXPECT_TRUE(next.screen()->availableGeometry().contains(next.frameGeometry()));
}

TEST_F(ResultWindowTest, ToolbarToggleChangesTheHeightByForty) {
  window.show();
  QAction* toolbar = Action("Symbolleiste");
  ASSERT_TRUE(toolbar->isChecked());
  toolbar->trigger();
  EXPECT_FALSE(toolbar->isChecked());
  EXPECT_TRUE(window.IconLeiste()->isHidden());
  EXPECT_EQ(window.height(), 560);
  // Without the bar the text area starts right below the menu.
  EXPECT_EQ(window.TextFeld()->geometry().bottom(), window.height() - 1);
  EXPECT_EQ(window.TextFeld()->geometry().top(),
            window.findChild<QMenuBar*>("MainMenu")->geometry().bottom() + 1);
  toolbar->trigger();
  EXPECT_TRUE(toolbar->isChecked());
  EXPECT_FALSE(window.IconLeiste()->isHidden());
  EXPECT_EQ(window.height(), 600);
  // The next activation shows the bar again at the full height.
  window.SymbolleisteClick();
  window.FormActivate();
  EXPECT_TRUE(toolbar->isChecked());
  EXPECT_FALSE(window.IconLeiste()->isHidden());
  EXPECT_EQ(window.height(), 600);
}

TEST_F(ResultWindowTest, SaveWritesTheReportLinesAsUtf8WithCrLf) {
  state.results.RLISTE = {"", "/home/atari/Spiele \xC3\xBC" "ber/", "GAMES.ATR\t: ZAXXON.COM"};
  window.show();
  const auto target = folder.path() / "report.txt";
  prompter.save_file_answers.push_back(QString::fromStdString(target.string()));
  Action("Speichern")->trigger();
  EXPECT_EQ(prompter.last_save_suggestion,
            QString::fromStdString(state.folders.STAMMPFAD + "/unbenannt"));
  EXPECT_EQ(prompter.last_save_filter, "Text (*.txt)");
  EXPECT_EQ(prompter.last_save_suffix, "txt");

  std::string expected;
  for (const std::string& line : window.ReportLines().Lines()) expected += line + "\r\n";
  const std::vector<std::uint8_t> bytes = testing::ReadFileBytes(target);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
  EXPECT_NE(expected.find("GAMES.ATR\t: ZAXXON.COM\r\n"), std::string::npos);  // tab kept
  EXPECT_NE(expected.find("Spiele \xC3\xBC" "ber/\r\n"), std::string::npos);
  EXPECT_EQ(expected.compare(0, 3, "Ges"), 0);  // no byte-order mark

  // Every save offers the default name again, in the language of the moment.
  SetLanguage("en");
  prompter.save_file_answers.push_back(QString());  // cancelled
  window.SpeichernClick();
  EXPECT_EQ(prompter.last_save_suggestion,
            QString::fromStdString(state.folders.STAMMPFAD + "/unnamed"));
  EXPECT_EQ(testing::ReadFileBytes(target), bytes);
  EXPECT_EQ(prompter.calls, (QStringList{"save", "save"}));
}

TEST_F(ResultWindowTest, FailedSaveShowsTheErrorAndLeavesNoFile) {
  window.show();
  const auto target = folder.path() / "missing" / "report.txt";
  prompter.save_file_answers.push_back(QString::fromStdString(target.string()));
  window.SpeichernClick();
  ASSERT_EQ(prompter.calls.size(), 2);
  // The system's message, then the file it is about.
  EXPECT_TRUE(prompter.calls[1].startsWith("error:"));
  EXPECT_GT(prompter.calls[1].size(), 6 + target.string().size() + 1)
      << prompter.calls[1].toStdString();
  EXPECT_TRUE(prompter.calls[1].endsWith("\n" + QString::fromStdString(target.string())))
      << prompter.calls[1].toStdString();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(window.isVisible());

  // A folder in the way of the file: the earlier content of the folder stays.
  const auto blocked = folder.MakeFolder("taken.txt");
  prompter.save_file_answers.push_back(QString::fromStdString(blocked.string()));
  window.SpeichernClick();
  EXPECT_TRUE(prompter.calls.last().startsWith("error:"));
  EXPECT_TRUE(prompter.calls.last().endsWith("\n" + QString::fromStdString(blocked.string())))
      << prompter.calls.last().toStdString();
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind
}

// On a full disk the bytes cannot be written: the old report stays whole, no
// temporary file is left, and the error names the file.
TEST_F(ResultWindowTest, SaveOntoAFullDiskKeepsTheOldReport) {
  testing::SmallFileSystem disk(64 * 1024);
  if (!disk.skip_reason().empty()) GTEST_SKIP() << disk.skip_reason();
  const auto target = disk.path() / "report.txt";
  const std::vector<std::uint8_t> old_report = {'o', 'l', 'd', '\r', '\n'};
  std::ofstream(target, std::ios::binary).write("old\r\n", 5);
  disk.FillUp();
  window.show();
  prompter.save_file_answers.push_back(QString::fromStdString(target.string()));
  window.SpeichernClick();
  EXPECT_EQ(prompter.calls,
            (QStringList{"save", "error:No space left on device\n" +
                                     QString::fromStdString(target.string())}));
  EXPECT_EQ(testing::ReadFileBytes(target), old_report);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"filler", "report.txt"}));
}

TEST_F(ResultWindowTest, ChosenFontStaysAndCancelKeepsIt) {
  window.show();
  QFont chosen(QStringLiteral("DejaVu Sans"), 12);
  chosen.setItalic(true);
  prompter.font_answers.push_back(chosen);
  Action("Schriftart")->trigger();
  EXPECT_EQ(window.TextFeld()->font().family(), "DejaVu Sans");
  EXPECT_EQ(window.TextFeld()->font().pointSize(), 12);
  EXPECT_TRUE(window.TextFeld()->font().italic());
  prompter.font_answers.push_back(std::nullopt);
  window.SchriftartClick();
  EXPECT_EQ(window.TextFeld()->font().pointSize(), 12);
  EXPECT_EQ(ShownLines().size(), 14);  // the report is not rebuilt
  // The next showing keeps the chosen font.
  window.hide();
  FillZaxxonSearch(state);
  window.show();
  EXPECT_EQ(window.TextFeld()->font().family(), "DejaVu Sans");
  EXPECT_EQ(window.TextFeld()->font().pointSize(), 12);
  EXPECT_TRUE(window.TextFeld()->font().italic());
}

// The font dialog opens at the face and style the report is drawn in, in
// either language of Qt's texts. Given the design name, which Linux does not
// have, it would open at its own default face; given no style name, it looks
// the style up by its translated name ("Fett"), misses it in German and
// preselects the family's first style. Either way OK without a change would
// alter the report.
TEST_F(ResultWindowTest, FontDialogOpensWithTheFontAndStyleInUse) {
  const struct {
    const char* language;
    bool italic;
  } cases[] = {{"de", false}, {"en", false}, {"de", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.italic ? " italic" : ""));
    QtTranslations qt_texts;
    qt_texts.Use(c.language);
    window.show();
    QFont report = window.TextFeld()->font();
    report.setStyleName(QString());  // the dialog's answer of the case before named one
    report.setItalic(c.italic);
    window.TextFeld()->setFont(report);
    const QFontInfo in_use(window.TextFeld()->font());
    ASSERT_TRUE(in_use.fixedPitch());
    prompter.font_answers.push_back(std::nullopt);
    Action("Schriftart")->trigger();
    ASSERT_TRUE(prompter.last_font_initial.has_value());
    const QFont initial = *prompter.last_font_initial;
    EXPECT_EQ(initial.family(), in_use.family());
    EXPECT_EQ(initial.styleName(), in_use.styleName());
    EXPECT_EQ(initial.pointSize(), 10);
    EXPECT_TRUE(initial.bold());
    EXPECT_EQ(initial.italic(), c.italic);

    // Qt's font dialog finds that face and style in its lists, so OK hands
    // them back unchanged.
    QFontDialog dialog;
    dialog.setCurrentFont(initial);
    const QFont offered = dialog.currentFont();
    EXPECT_EQ(offered.family(), in_use.family());
    EXPECT_EQ(offered.pointSize(), 10);
    EXPECT_TRUE(QFontInfo(offered).fixedPitch());
    EXPECT_TRUE(QFontInfo(offered).bold());
    EXPECT_EQ(QFontInfo(offered).italic(), c.italic);

    prompter.font_answers.push_back(offered);  // OK without a change
    window.SchriftartClick();
    const QFontInfo after(window.TextFeld()->font());
    EXPECT_TRUE(after.fixedPitch());
    EXPECT_EQ(after.family(), in_use.family());
    EXPECT_EQ(after.pointSize(), 10);
    EXPECT_TRUE(after.bold());
    EXPECT_EQ(after.italic(), c.italic);
    window.hide();
  }
}

// Nothing lies over the scroll bar: its down arrow in the window's bottom
// right corner takes the click.
TEST_F(ResultWindowTest, ScrollBarDownArrowIsUncovered) {
  window.show();
  QScrollBar* bar = window.TextFeld()->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  const QPoint arrow = bar->mapTo(&window, QPoint(bar->width() / 2, bar->height() - 3));
  EXPECT_EQ(window.childAt(arrow), bar);
}

TEST_F(ResultWindowTest, HelpOpensTheDocumentOrReportsItMissing) {
  window.show();
  Action("Inhalt")->trigger();
  EXPECT_EQ(prompter.calls, QStringList{QString::fromStdString(
                                "error:Hilfedatei nicht gefunden\n" + state.folders.STAMMPFAD +
                                "/BRENVIK_HELP.pdf")});
  folder.Write("BRENVIK_HELP.pdf", {'%', 'P', 'D', 'F'});
  window.InhaltClick();
  EXPECT_EQ(prompter.opened_documents,
            QStringList{QString::fromStdString(state.folders.STAMMPFAD + "/BRENVIK_HELP.pdf")});
}

// Escape, wherever the focus is in the window, closes it like its Close
// command: the lists go with it.
TEST_F(ResultWindowTest, EscapeClosesTheWindow) {
  prompter.modal_answers.push_back([this](QDialog& dialog) {
    EXPECT_FALSE(state.results.RLISTE.empty());
    window.TextFeld()->setFocus();
    QTest::keyClick(window.TextFeld(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    return dialog.result();
  });
  EXPECT_EQ(prompter.RunModal(window), QDialog::Rejected);
  EXPECT_TRUE(state.results.RLISTE.empty());
}

}  // namespace
}  // namespace brenvik
