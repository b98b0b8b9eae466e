#include "forms/report_printer.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include "core/text/text_helpers.h"

namespace brenvik {

std::vector<PrintedPage> LayOutReport(const std::vector<std::string>& lines, int FNT_SIZE,
                                      const std::string& caption, const std::string& page_word) {
  std::vector<PrintedPage> pages;
  const int SPC = 20 * FNT_SIZE;
  const int pitch = 10 * FNT_SIZE;
  int L = 0;
  int PAGE = 1;
  for (const std::string& line : lines) {
    if (L == 0) {
      PrintedPage page;
      page.number = PAGE;
      page.caption = "< " + caption + " >";
      page.page_label = page_word + ZKZAHL(PAGE);
      pages.push_back(std::move(page));
    }
    pages.back().lines.push_back({ReportLayout::kHeaderY + SPC + L * pitch, REPLACETAB(line)});
    // The page is full once a line stands deeper than the page depth; the next
    // line, if there is one, begins a new page.
    if (L * pitch > ReportLayout::kPageDepth) {
      L = 0;
      ++PAGE;
    } else {
      ++L;
    }
  }
  return pages;
}

int PrintFontSize(const QFont& text_font) {
  int size = text_font.pointSize();
  if (size <= 0) size = QFontInfo(text_font).pointSize();  // a font given in pixels
  return size > 0 ? size : 1;
}

namespace {

// Writes TEXT with its top left corner at (X, Y) in layout units.
void WriteAt(QPainter& painter, double scale, int x, int y, const std::string& text) {
  if (text.empty()) return;
  const QFontMetricsF metrics(painter.font(), painter.device());
  painter.drawText(QPointF(x * scale, y * scale + metrics.ascent()), QString::fromStdString(text));
}

}  // namespace

PrintResult PrintPages(QPrinter& printer, const std::vector<PrintedPage>& pages,
                       const QFont& text_font, const std::function<bool(int)>& page_done) {
  QPainter painter;
  if (!painter.begin(&printer)) return PrintResult::kFailed;
  const double scale = static_cast<double>(printer.resolution()) / kLayoutDotsPerInch;
  QFont header_font(QStringLiteral("Courier New"), 10);
  header_font.setStyleHint(QFont::TypeWriter);
  header_font.setFixedPitch(true);
  painter.setPen(Qt::black);

  for (std::size_t index = 0; index < pages.size(); ++index) {
    if (index > 0 && !printer.newPage()) {
      painter.end();
      return PrintResult::kFailed;
    }
    const PrintedPage& page = pages[index];
    painter.setFont(header_font);
    WriteAt(painter, scale, ReportLayout::kMargin, ReportLayout::kHeaderY, page.caption);
    WriteAt(painter, scale, ReportLayout::kPageLabelX, ReportLayout::kHeaderY, page.page_label);
    painter.setFont(text_font);
    for (const PrintedLine& line : page.lines) {
      WriteAt(painter, scale, ReportLayout::kMargin, line.y, line.text);
    }
    if (page_done && !page_done(static_cast<int>(index) + 1)) {
      // A print system that cannot abort a job gets the pages painted so far.
      printer.abort();
      painter.end();
      return PrintResult::kCancelled;
    }
  }
  return painter.end() ? PrintResult::kPrinted : PrintResult::kFailed;
}

}  // namespace brenvik
