#include "forms/report_printer.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QString>

#include "core/text/text_helpers.h"

namespace brenvik {

namespace {

// The byte offsets in LINE where a UTF-8 character begins, and its end.
std::vector<std::size_t> CharacterStarts(const std::string& line) {
  std::vector<std::size_t> starts;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if ((static_cast<unsigned char>(line[k]) & 0xC0) != 0x80) starts.push_back(k);
  }
  starts.push_back(line.size());
  return starts;
}

}  // namespace

std::vector<std::string> WrapLine(const std::string& line, double width, double rest_width,
                                  const std::function<double(const std::string&)>& text_width) {
  std::vector<std::string> pieces;
  const std::vector<std::size_t> starts = CharacterStarts(line);
  std::size_t first = 0;  // index into STARTS of the piece's first character
  const std::size_t last = starts.size() - 1;
  while (first < last) {
    const double room = pieces.empty() ? width : rest_width;
    auto piece_fits = [&](std::size_t end) {
      return text_width(line.substr(starts[first], starts[end] - starts[first])) <= room;
    };
    std::size_t end = last;
    if (!piece_fits(end)) {
      // The longest piece that fits, and never less than one character.
      std::size_t low = first + 1;
      std::size_t high = last;
      while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (piece_fits(middle)) {
          low = middle;
        } else {
          high = middle - 1;
        }
      }
      end = low;
      for (std::size_t k = end; k > first + (end - first) / 2; --k) {
        if (line[starts[k - 1]] == ' ') {
          end = k;
          break;
        }
      }
    }
    pieces.push_back(line.substr(starts[first], starts[end] - starts[first]));
    first = end;
  }
  if (pieces.empty()) pieces.emplace_back();  // an empty line keeps its place
  return pieces;
}

std::vector<PrintedPage> LayOutReport(const std::vector<std::string>& lines, int FNT_SIZE,
                                      const std::string& caption, const std::string& page_word,
                                      const PageMeasure& measure,
                                      const std::string& page_of_format) {
  std::vector<PrintedPage> pages;
  const int SPC = 20 * FNT_SIZE;
  const int pitch = 10 * FNT_SIZE;
  const bool wraps = measure.page_width > 0 && measure.text_width;
  const double width = measure.page_width - ReportLayout::kMargin - ReportLayout::kRightMargin;
  int L = 0;
  int PAGE = 1;
  for (const std::string& line : lines) {
    const std::string expanded = REPLACETAB(line);
    std::vector<std::string> pieces{expanded};
    if (wraps) {
      pieces = WrapLine(expanded, width, width - ReportLayout::kWrapIndent, measure.text_width);
    }
    for (std::size_t piece = 0; piece < pieces.size(); ++piece) {
      if (L == 0) {
        PrintedPage page;
        page.number = PAGE;
        page.caption = "< " + caption + " >";
        page.page_label = page_word + ZKZAHL(PAGE);
        pages.push_back(std::move(page));
      }
      const int x = ReportLayout::kMargin + (piece == 0 ? 0 : ReportLayout::kWrapIndent);
      pages.back().lines.push_back({ReportLayout::kHeaderY + SPC + L * pitch, pieces[piece], x});
      // The page is full once a line stands deeper than the page depth; the next
      // line, if there is one, begins a new page.
      if (L * pitch > ReportLayout::kPageDepth) {
        L = 0;
        ++PAGE;
      } else {
        ++L;
      }
    }
  }

  // "Page: N of M" where the widest of these labels fits between the label's
  // place and the page's edge; else the page word and number as always.
  if (!pages.empty() && !page_of_format.empty() && measure.page_width > 0 &&
      measure.header_width) {
    const QString format = QString::fromStdString(page_of_format);
    const QString total = QString::number(pages.size());
    const std::string widest = format.arg(total, total).toStdString();
    if (measure.header_width(widest) <= measure.page_width - ReportLayout::kPageLabelX) {
      for (PrintedPage& page : pages) {
        page.page_label = format.arg(QString::number(page.number), total).toStdString();
      }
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

QFont HeaderFont() {
  QFont header_font(QStringLiteral("Courier New"), 10);
  header_font.setStyleHint(QFont::TypeWriter);
  header_font.setFixedPitch(true);
  return header_font;
}

// Writes TEXT with its top left corner at (X, Y) in layout units.
void WriteAt(QPainter& painter, double scale, int x, int y, const std::string& text) {
  if (text.empty()) return;
  const QFontMetricsF metrics(painter.font(), painter.device());
  painter.drawText(QPointF(x * scale, y * scale + metrics.ascent()), QString::fromStdString(text));
}

}  // namespace

PageMeasure MeasurePrinterPage(QPrinter& printer, const QFont& text_font) {
  const double scale = static_cast<double>(printer.resolution()) / kLayoutDotsPerInch;
  PageMeasure measure;
  measure.page_width = static_cast<int>(printer.width() / scale);
  // The metrics are those the painter uses on this printer, so the pieces
  // measured here are the pieces painted, on paper and in a PDF alike.
  const QFontMetricsF text_metrics(text_font, &printer);
  const QFontMetricsF header_metrics(HeaderFont(), &printer);
  measure.text_width = [text_metrics, scale](const std::string& text) {
    return text_metrics.horizontalAdvance(QString::fromStdString(text)) / scale;
  };
  measure.header_width = [header_metrics, scale](const std::string& text) {
    return header_metrics.horizontalAdvance(QString::fromStdString(text)) / scale;
  };
  return measure;
}

PrintResult PrintPages(QPrinter& printer, const std::vector<PrintedPage>& pages,
                       const QFont& text_font, const std::function<bool(int)>& page_done) {
  QPainter painter;
  if (!painter.begin(&printer)) return PrintResult::kFailed;
  const double scale = static_cast<double>(printer.resolution()) / kLayoutDotsPerInch;
  const QFont header_font = HeaderFont();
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
      WriteAt(painter, scale, line.x, line.y, line.text);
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
