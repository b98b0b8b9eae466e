#include "forms/report_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/search/line_store.h"

namespace brenvik {
namespace {

class ReportViewTest : public ::testing::Test {
 protected:
  ReportViewTest() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    view.setFont(font);
    view.resize(400, 300);
  }

  // Shows LINES, counting how many times the view asks for a line.
  void Show(const LineStore& lines) {
    view.SetLines(lines.size(), [this, &lines](std::size_t k) {
      ++lines_read;
      return lines[k];
    });
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }
  void Repaint() {
    view.viewport()->repaint();
    QApplication::processEvents();
  }
  // The middle of line K's first row, COLUMN characters in, while the view
  // shows from its first line and no line before K wraps.
  QPoint At(int k, int column) const {
    const QFontMetrics metrics(view.font());
    return QPoint(4 + metrics.horizontalAdvance(QString(column, QLatin1Char('x'))),
                  4 + k * metrics.height() + metrics.height() / 2);
  }

  ReportView view;
  std::size_t lines_read = 0;
};

// A million lines cost the view nothing: it reads only the lines it shows,
// wherever it is scrolled to, and the last line can be scrolled into view.
TEST_F(ReportViewTest, ReadsOnlyTheLinesItShows) {
  LineStore lines;
  for (int k = 0; k < 1000000; ++k) lines.push_back("GAMES" + std::to_string(k) + ".ATR: ZAXXON.COM");
  Show(lines);
  Repaint();
  EXPECT_LT(lines_read, 200u);
  QScrollBar* bar = view.verticalScrollBar();
  EXPECT_GT(bar->maximum(), 999900);
  EXPECT_LT(bar->maximum(), 1000000);
  lines_read = 0;
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_End);
  Repaint();
  EXPECT_EQ(view.FirstShownLine(), static_cast<std::size_t>(bar->maximum()));
  EXPECT_LT(lines_read, 200u);
  QTest::keyClick(&view, Qt::Key_Home);
  EXPECT_EQ(view.FirstShownLine(), 0u);
  QTest::keyClick(&view, Qt::Key_PageDown);
  EXPECT_GT(view.FirstShownLine(), 5u);
}

// Long lines wrap at the view's width, so that nothing is cut; a wider view
// takes fewer rows for them.
TEST_F(ReportViewTest, LongLinesWrapAtTheWidth) {
  const std::string long_line = "LONG.ATR: " + std::string(200, 'A') + " " + std::string(150, 'B');
  const LineStore lines{"SHORT.ATR: A.COM", long_line, ""};
  Show(lines);
  EXPECT_EQ(view.RowsOf(0), 1);
  EXPECT_EQ(view.RowsOf(2), 1);  // an empty line keeps its row
  const int narrow = view.RowsOf(1);
  EXPECT_GE(narrow, 3);
  view.resize(1200, 300);
  QApplication::processEvents();
  EXPECT_LT(view.RowsOf(1), narrow);
  EXPECT_EQ(view.Text(), QString::fromStdString("SHORT.ATR: A.COM\n" + long_line + "\n"));
}

// Dragging the mouse selects from one place to another across lines; Ctrl+A
// selects everything and Ctrl+C copies it; a double click takes a word.
TEST_F(ReportViewTest, SelectsAndCopiesText) {
  const LineStore lines{"GAMES.ATR    : ZAXXON.COM", ".../SUB/", "DOS.ATR      : DOS.SYS"};
  Show(lines);
  EXPECT_FALSE(view.HasSelection());
  QTest::mousePress(view.viewport(), Qt::LeftButton, {}, At(0, 6));
  QTest::mouseMove(view.viewport(), At(2, 3));
  QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, At(2, 3));
  EXPECT_EQ(view.SelectedText(), "ATR    : ZAXXON.COM\n.../SUB/\nDOS");

  QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, At(2, 17));
  EXPECT_EQ(view.SelectedText(), "DOS.SYS");

  view.setFocus();
  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), view.Text());
  view.ClearSelection();
  EXPECT_TRUE(view.SelectedText().isEmpty());

  // New lines start unselected at the top.
  view.SelectAll();
  const LineStore other{"X"};
  view.SetLines(other.size(), [&other](std::size_t k) { return other[k]; });
  EXPECT_FALSE(view.HasSelection());
  EXPECT_EQ(view.Text(), "X");
}

// Names keep the bytes the file system gave them: a name that is not UTF-8
// shows as the file dialogs show it.
TEST_F(ReportViewTest, ShowsRawNamesAsFileNames) {
  const LineStore lines{"NEST\xE4.ATR: A.COM", "Spiele \xC3\xBC" "ber/"};
  Show(lines);
  EXPECT_EQ(view.Text(), QFile::decodeName("NEST\xE4.ATR: A.COM") + "\n" +
                             QString::fromUtf8("Spiele \xC3\xBC" "ber/"));
}

}  // namespace
}  // namespace brenvik
