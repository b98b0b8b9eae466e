#include "forms/report_printer.h"

#include <QFile>
#include <optional>
#include <QFont>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include "core/program_state.h"
#include "forms/result_window.h"
#include "tests/forms/fake_prompter.h"
#include "tests/helpers/temp_folder.h"

namespace brenvik {
namespace {

using testing::TempFolder;

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int k = 1; k <= count; ++k) lines.push_back("LINE" + std::to_string(k));
  return lines;
}

TEST(ReportLayout, LinesPerPageFollowTheFontSize) {
  struct Case {
    int size;
    int first_y;
    int lines_per_page;
    int last_y;
  };
  const Case cases[] = {{8, 260, 77, 6340}, {10, 300, 62, 6400}, {12, 340, 52, 6460}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const auto pages = LayOutReport(NumberedLines(c.lines_per_page + 1), c.size,
                                    "Suchergebnisse", "Seite:");
    ASSERT_EQ(pages.size(), 2u);
    const auto& first = pages[0].lines;
    ASSERT_EQ(static_cast<int>(first.size()), c.lines_per_page);
    EXPECT_EQ(first.front().y, c.first_y);
    EXPECT_EQ(first[1].y - first[0].y, 10 * c.size);
    EXPECT_EQ(first.back().y, c.last_y);
    EXPECT_EQ(first.back().text, "LINE" + std::to_string(c.lines_per_page));
    ASSERT_EQ(pages[1].lines.size(), 1u);
    EXPECT_EQ(pages[1].lines[0].y, c.first_y);
    EXPECT_EQ(pages[1].lines[0].text, "LINE" + std::to_string(c.lines_per_page + 1));
  }
}

TEST(ReportLayout, HeaderOnEveryPageAndNoEmptyLastPage) {
  auto pages = LayOutReport(NumberedLines(62), 10, "Suchergebnisse", "Seite:");
  ASSERT_EQ(pages.size(), 1u);  // the line that fills the page opens no new one
  pages = LayOutReport(NumberedLines(62 * 2 + 1), 10, "Search results", "Page:");
  ASSERT_EQ(pages.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(pages[k].number, k + 1);
    EXPECT_EQ(pages[k].caption, "< Search results >");
    EXPECT_EQ(pages[k].page_label, "Page:" + std::to_string(k + 1));
  }
  EXPECT_TRUE(LayOutReport({}, 10, "x", "y").empty());
}

TEST(ReportLayout, TabsExpandedAndEmptyLinesKeepTheirPlace) {
  const auto pages = LayOutReport({"A\tB", "", "C"}, 10, "c", "p");
  ASSERT_EQ(pages[0].lines.size(), 3u);
  EXPECT_EQ(pages[0].lines[0].text, "A       B");
  EXPECT_EQ(pages[0].lines[1].text, "");
  EXPECT_EQ(pages[0].lines[2].y, 500);
}

// A measure where every character is 10 units wide in the text and 50 in
// the header (Courier 10 is 50 units of 1/600 inch), on a page PAGE_WIDTH wide.
PageMeasure EvenMeasure(int page_width) {
  auto characters = [](const std::string& text) {
    return static_cast<double>(QString::fromStdString(text).size());
  };
  PageMeasure measure;
  measure.page_width = page_width;
  measure.text_width = [characters](const std::string& text) { return 10 * characters(text); };
  measure.header_width = [characters](const std::string& text) { return 50 * characters(text); };
  return measure;
}

TEST(ReportLayout, LongLinesWrapIndentedAndKeepEveryCharacter) {
  // Room for 140 characters on a line, 110 on its continuations.
  const PageMeasure measure = EvenMeasure(2000);
  struct Case {
    std::string line;
    std::vector<std::size_t> piece_sizes;  // in characters
  };
  const std::string blanks_late = std::string(100, 'A') + " " + std::string(100, 'B');
  const std::string blank_early = std::string(20, 'A') + " " + std::string(200, 'B');
  const Case cases[] = {
      {std::string(140, 'X'), {140}},                      // fits exactly
      {std::string(300, 'X'), {140, 110, 50}},             // no blank: broken anywhere
      {blanks_late, {101, 100}},                           // broken after the blank
      {blank_early, {140, 81}},                            // a blank too early is not taken
      {"    " + std::string(141, 'X'), {140, 5}},          // leading blanks count too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto pages = LayOutReport({"FIRST", c.line, "LAST"}, 10, "c", "Page:", measure);
    ASSERT_EQ(pages.size(), 1u);
    const auto& lines = pages[0].lines;
    ASSERT_EQ(lines.size(), c.piece_sizes.size() + 2);
    std::string joined;
    for (std::size_t k = 0; k < c.piece_sizes.size(); ++k) {
      const PrintedLine& piece = lines[k + 1];
      EXPECT_EQ(piece.text.size(), c.piece_sizes[k]);
      EXPECT_EQ(piece.x, k == 0 ? 500 : 500 + ReportLayout::kWrapIndent);
      EXPECT_EQ(piece.y, 300 + 100 * static_cast<int>(k + 1));  // each piece takes a line
      joined += piece.text;
    }
    EXPECT_EQ(joined, c.line);
    EXPECT_EQ(lines.back().text, "LAST");
    EXPECT_EQ(lines.back().x, 500);
  }
  // A character of several bytes is never split, and a page far too narrow
  // still prints one character a line.
  const std::string umlauts = "\xC3\x84\xC3\x96\xC3\x9C";  // ÄÖÜ
  auto pieces = WrapLine(umlauts, 20, 10, measure.text_width);
  EXPECT_EQ(pieces, (std::vector<std::string>{"\xC3\x84\xC3\x96", "\xC3\x9C"}));
  pieces = WrapLine("ABC", 1, -5, measure.text_width);
  EXPECT_EQ(pieces, (std::vector<std::string>{"A", "B", "C"}));
}

TEST(ReportLayout, PageOfPagesWhereTheHeaderHasRoom) {
  // "Page: 2 of 2" takes 12 characters of 50 units: 600 units from x = 4000.
  struct Case {
    int page_width;
    std::string first_label;
  };
  const Case cases[] = {{4600, "Page: 1 of 2"}, {4599, "Page:1"}, {0, "Page:1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_width);
    PageMeasure measure = EvenMeasure(c.page_width);
    const auto pages = LayOutReport(NumberedLines(63), 10, "Search results", "Page:", measure,
                                    "Page: %1 of %2");
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].page_label, c.first_label);
    EXPECT_EQ(pages[1].page_label, c.first_label == "Page:1" ? "Page:2" : "Page: 2 of 2");
  }
}

TEST(ReportLayout, FontSizeFromPointsOrPixels) {
  EXPECT_EQ(PrintFontSize(QFont("Courier New", 12)), 12);
  QFont pixels("Courier New");
  pixels.setPixelSize(16);
  EXPECT_GT(PrintFontSize(pixels), 0);
}

// Reads a PDF back as text, one string per page; empty without pdftotext.
QStringList PdfPages(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty()) return {};
  QProcess process;
  process.start(tool, {"-layout", pdf, "-"});
  process.waitForFinished(30000);
  QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split('\f');
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

// Word positions in points: "word" -> (xMin, yMin) of its first occurrence.
std::map<QString, QPointF> PdfWordPositions(const QString& pdf) {
  std::map<QString, QPointF> words;
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty()) return words;
  QProcess process;
  process.start(tool, {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
  process.waitForFinished(30000);
  const QRegularExpression word(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
  auto it = word.globalMatch(QString::fromUtf8(process.readAllStandardOutput()));
  while (it.hasNext()) {
    const auto match = it.next();
    words.emplace(match.captured(3), QPointF(match.captured(1).toDouble(),
                                             match.captured(2).toDouble()));
  }
  return words;
}

class ReportPrintTest : public ::testing::Test {
 protected:
  ReportPrintTest() {
    state.language.INITSPRACHEN();
    state.language.SetSPRACHE("de");
    state.language.SPRACHEWAEHLEN();
    state.results.LISTENINIT();
    state.main.SUCHTEXT = "ZAXXON.COM";
    state.main.WORK_DIR = "/home/atari/";
  }

  // Queues a print dialog answer that prints into PDF; SETUP may change more.
  QString PrintToPdf(const std::function<void(QPrinter&)>& setup = {}) {
    const QString pdf = QString::fromStdString((folder.path() / "report.pdf").string());
    prompter.printer_answers.push_back([pdf, setup](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      if (setup) setup(printer);
      return true;
    });
    window.findChild<QAction*>("Drucken")->trigger();
    return pdf;
  }

  TempFolder folder;
  ProgramState state;
  testing::FakePrompter prompter;
  TTextForm window{state, prompter, nullptr};
};

TEST_F(ReportPrintTest, SixtyThreeLinesGiveTwoPagesWithHeaders) {
  // Six header lines and 57 hit lines: 63 report lines.
  for (int k = 7; k <= 63; ++k) state.results.RLISTE.push_back("HIT" + std::to_string(k));
  window.show();
  ASSERT_EQ(window.ReportLines().size(), 63u);
  const QString pdf = PrintToPdf();
  ASSERT_TRUE(QFile::exists(pdf));
  const QStringList pages = PdfPages(pdf);
  if (pages.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains("< Suchergebnisse >"));
  // The page header has room for the page count at the usual margins.
  EXPECT_TRUE(pages[0].contains("Seite: 1 von 2"));
  EXPECT_TRUE(pages[0].contains("HIT62"));
  EXPECT_FALSE(pages[0].contains("HIT63"));
  EXPECT_TRUE(pages[1].contains("< Suchergebnisse >"));
  EXPECT_TRUE(pages[1].contains("Seite: 2 von 2"));
  EXPECT_TRUE(pages[1].contains("HIT63"));
  EXPECT_TRUE(pages[0].contains("Gesucht wurde:      ZAXXON.COM"));
}

// Every character of a text, without the blanks between the printed words.
QString WithoutBlanks(QString text) {
  return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

TEST_F(ReportPrintTest, LongHitLineWrapsAndKeepsEveryCharacter) {
  // A hit line far wider than the page, as a deep path of a long image name.
  const std::string long_line =
      "  COLLECTION/GAMES/DISKS/MyDOS455beta4TC-with-a-very-long-file-name-indeed.atr: "
      "GAMES/ARCADE/CLASSICS/SHOOTERS/ZAXXON.COM  BY SYNAPSE SOFTWARE 1984 END";
  state.results.RLISTE = {"", "/home/atari/", long_line};
  window.show();
  const QString pdf = PrintToPdf();
  const QStringList pages = PdfPages(pdf);
  if (pages.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_EQ(pages.size(), 1);
  const QString page = pages[0];
  EXPECT_TRUE(WithoutBlanks(page).contains(WithoutBlanks(QString::fromStdString(long_line))))
      << page.toStdString();
  // The line went on in the next one, further in than the hit line's start.
  const QStringList printed = page.split('\n');
  int start = -1;
  for (int k = 0; k < printed.size(); ++k) {
    if (printed[k].contains("COLLECTION/GAMES")) start = k;
  }
  ASSERT_GE(start, 0);
  ASSERT_LT(start + 1, printed.size());
  EXPECT_FALSE(printed[start].contains(" END"));
  const int first_column = printed[start].indexOf("COLLECTION");
  const int rest_column = printed[start + 1].indexOf(QRegularExpression("\\S"));
  EXPECT_GT(rest_column, first_column - 2);
  EXPECT_TRUE(page.contains("Seite: 1 von 1"));

  // With a wide right margin the header has no room for the page count: the
  // page is named as it always was. 535 points are 4458 units, 458 of them
  // right of the label's place: "Seite:1" fits, "Seite: 1 von 1" does not.
  const QStringList narrow = PdfPages(PrintToPdf([](QPrinter& printer) {
    printer.setPageMargins(QMarginsF(20, 20, 40, 20), QPageLayout::Point);
  }));
  ASSERT_EQ(narrow.size(), 1);
  EXPECT_TRUE(narrow[0].contains("Seite:1")) << narrow[0].toStdString();
  EXPECT_TRUE(WithoutBlanks(narrow[0]).contains(WithoutBlanks(QString::fromStdString(long_line))));
}

TEST_F(ReportPrintTest, ChosenFontSizeSetsTheLinesPerPage) {
  for (int k = 7; k <= 53; ++k) state.results.RLISTE.push_back("HIT" + std::to_string(k));
  window.show();
  prompter.font_answers.push_back(QFont("Courier New", 12));
  window.SchriftartClick();
  const QStringList pages = PdfPages(PrintToPdf());
  if (pages.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains("HIT52"));
  EXPECT_TRUE(pages[1].contains("HIT53"));
  EXPECT_TRUE(pages[1].contains("Seite: 2 von 2"));
}

TEST_F(ReportPrintTest, EveryPageIsPrintedWhateverRangeWasChosen) {
  for (int k = 7; k <= 130; ++k) state.results.RLISTE.push_back("HIT" + std::to_string(k));
  window.show();
  const QStringList pages = PdfPages(PrintToPdf([](QPrinter& printer) {
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 2);
  }));
  if (pages.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_EQ(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains("Seite: 1 von 3"));
  EXPECT_TRUE(pages[2].contains("Seite: 3 von 3"));
  EXPECT_TRUE(pages[2].contains("HIT130"));
}

TEST_F(ReportPrintTest, PositionsAreTheSameAtAnyResolution) {
  state.results.RLISTE = {"TABBED\tLINE"};
  window.show();
  std::map<QString, QPointF> first;
  for (int dpi : {300, 1200}) {
    SCOPED_TRACE(dpi);
    const QString pdf = PrintToPdf([dpi](QPrinter& printer) {
      printer.setResolution(dpi);
      printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    });
    const auto words = PdfWordPositions(pdf);
    if (words.empty()) GTEST_SKIP() << "pdftotext is not installed";
    // 500 units = 60 points from the left; the header at 100 units = 12 points
    // from the top, the seventh line at 300 + 6 x 100 units = 108 points.
    QStringList found;
    for (const auto& [text, where] : words) found << text;
    // pdftotext writes the header's "<" as an XML entity.
    ASSERT_TRUE(words.count("&lt;")) << found.join(' ').toStdString();
    EXPECT_NEAR(words.at("&lt;").x(), 60.0, 1.5);
    // With no margins the header has room for "Seite: 1 von 1".
    ASSERT_TRUE(words.count("Seite:"));
    EXPECT_NEAR(words.at("Seite:").x(), 480.0, 1.5);
    EXPECT_NEAR(words.at("&lt;").y(), 12.0, 3.0);
    ASSERT_TRUE(words.count("TABBED"));
    EXPECT_NEAR(words.at("TABBED").y(), 108.0, 3.0);
    // The tab became blanks up to column 9: LINE starts 8 characters further.
    EXPECT_GT(words.at("LINE").x() - words.at("TABBED").x(), 40.0);
    if (first.empty()) {
      first = words;
    } else {
      EXPECT_NEAR(words.at("TABBED").y(), first.at("TABBED").y(), 0.5);
      EXPECT_NEAR(words.at("LINE").x(), first.at("LINE").x(), 0.5);
    }
  }
}

// Fills the report with hit lines up to LINES report lines (the header takes six).
void FillReport(ProgramState& state, int lines) {
  state.results.LISTENINIT();
  for (int k = 7; k <= lines; ++k) state.results.RLISTE.push_back("HIT" + std::to_string(k));
}

// Fifty pages print at once; a longer report first says how many pages it
// takes and prints only when the user agrees. At 10 points a page holds 62
// lines.
TEST_F(ReportPrintTest, MoreThanFiftyPagesAreAskedFor) {
  const struct {
    int lines;
    std::optional<bool> answer;  // none: no question expected
    int pages;                   // 0: nothing printed
  } cases[] = {{50 * 62, std::nullopt, 50}, {50 * 62 + 1, false, 0}, {50 * 62 + 1, true, 51}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    FillReport(state, c.lines);
    window.show();
    ASSERT_EQ(window.ReportLines().size(), static_cast<std::size_t>(c.lines));
    prompter.calls.clear();
    if (c.answer) prompter.yes_no_answers.push_back(*c.answer);
    QFile::remove(QString::fromStdString((folder.path() / "report.pdf").string()));
    const QString pdf = PrintToPdf();
    QStringList expected = {"print"};
    if (c.answer) expected << "yesno:Der Bericht ergibt 51 Seiten. Alle drucken?";
    EXPECT_EQ(prompter.calls, expected);
    EXPECT_EQ(QFile::exists(pdf), c.pages > 0);
    if (c.pages > 0) {
      const QStringList pages = PdfPages(pdf);
      if (!pages.isEmpty()) {
        EXPECT_EQ(pages.size(), c.pages);
      }
    }
    window.hide();
  }
}

// A long print shows how far it has come, and its Cancel button stops it:
// the pages painted so far make a shorter print, and no error is shown.
TEST_F(ReportPrintTest, CancelInTheProgressDialogStopsThePrint) {
  FillReport(state, 2000 * 62);
  window.show();
  prompter.yes_no_answers.push_back(true);
  int cancelled_at = 0;
  QString label_seen;
  QString cancel_text;
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* progress = window.findChild<QProgressDialog*>("PrintProgress");
    if (progress == nullptr || !progress->isVisible() || cancelled_at > 0) return;
    if (progress->value() < 3) return;
    label_seen = progress->labelText();
    auto* button = progress->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    cancel_text = button->text();
    cancelled_at = progress->value();
    button->click();
  });
  watcher.start(0);
  const QString pdf = PrintToPdf();
  watcher.stop();
  ASSERT_GT(cancelled_at, 0) << "the progress dialog never showed";
  EXPECT_EQ(label_seen, QString("Seite %1 von 2000 wird gedruckt ...").arg(cancelled_at + 1));
  EXPECT_EQ(cancel_text, "Abbruch");
  EXPECT_EQ(prompter.calls, (QStringList{"print", "yesno:Der Bericht ergibt 2000 Seiten. Alle drucken?"}));
  EXPECT_EQ(window.findChild<QProgressDialog*>("PrintProgress"), nullptr);
  const QStringList pages = PdfPages(pdf);
  if (pages.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  // No page is begun after Cancel: the print holds those painted before it.
  EXPECT_EQ(pages.size(), cancelled_at);
}

TEST_F(ReportPrintTest, CancelledPrintDialogPrintsNothing) {
  window.show();
  prompter.printer_answers.push_back([](QPrinter&) { return false; });
  window.DruckenClick();
  EXPECT_EQ(prompter.calls, QStringList{"print"});
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "report.pdf"));
}

TEST_F(ReportPrintTest, FailedPrintJobIsReported) {
  window.show();
  const QString pdf = QString::fromStdString((folder.path() / "missing" / "r.pdf").string());
  prompter.printer_answers.push_back([pdf](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  });
  window.DruckenClick();
  ASSERT_EQ(prompter.calls.size(), 2);
  EXPECT_TRUE(prompter.calls[1].startsWith("error:"));
}

}  // namespace
}  // namespace brenvik
