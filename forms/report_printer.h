// Printing the search report: the page layout, worked out in units of 1/600
// inch, and the painting of that layout on a printer of any resolution.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QFont;
class QPrinter;

namespace brenvik {

// The resolution the layout's units are given in.
constexpr int kLayoutDotsPerInch = 600;

struct ReportLayout {
  static constexpr int kMargin = 500;
  static constexpr int kHeaderY = 100;
  static constexpr int kPageLabelX = 4000;
  static constexpr int kPageDepth = 6000;  // a page ends after the line past this depth
  static constexpr int kWrapIndent = 300;  // the rest of a wrapped line stands this far in
  static constexpr int kRightMargin = 100;  // a line ends this far before the page's edge
};

struct PrintedLine {
  int y = 0;         // top of the line
  std::string text;  // tabs already expanded; empty lines keep their place
  int x = ReportLayout::kMargin;  // left end: the margin, or further in for a wrapped line's rest
};

struct PrintedPage {
  int number = 1;
  std::string caption;     // "< " + window caption + " >", at (kMargin, kHeaderY)
  std::string page_label;  // page word + page number, at (kPageLabelX, kHeaderY)
  std::vector<PrintedLine> lines;  // each at x = kMargin
};


// What the layout needs to know of the page and the fonts, in layout units.
// A default PageMeasure wraps nothing and keeps today's page label.
struct PageMeasure {
  int page_width = 0;  // width of the printable page; 0 when unknown
  std::function<double(const std::string&)> text_width;    // in the text font
  std::function<double(const std::string&)> header_width;  // in the header font
};

// Splits the report LINES into pages for a text font of FNT_SIZE points: the
// first line 20 x FNT_SIZE below the header, then one every 10 x FNT_SIZE, and
// a page break after the first line whose offset exceeds kPageDepth. No page
// follows the last line. CAPTION is the result window's caption, PAGE_WORD
// the word before the page number ("Seite:" / "Page:").
//
// With a MEASURE that knows the page, a line wider than the page goes on in
// the next lines, kWrapIndent further in, so that no character is lost; and
// PAGE_OF_FORMAT ("Page: %1 of %2") names the page where the header has room
// for it from kPageLabelX to the page's edge, on every page alike.
std::vector<PrintedPage> LayOutReport(const std::vector<std::string>& lines, int FNT_SIZE,
                                      const std::string& caption, const std::string& page_word,
                                      const PageMeasure& measure = {},
                                      const std::string& page_of_format = {});

// The pieces LINE is printed in when a piece may be WIDTH wide and the pieces
// after the first REST_WIDTH: each as long as fits, broken after a blank where
// one stands in the second half of the piece, and at least one character
// long. The pieces put together give LINE again.
std::vector<std::string> WrapLine(const std::string& line, double width, double rest_width,
                                  const std::function<double(const std::string&)>& text_width);

// The page measure for PRINTER with TEXT_FONT and the header font.
PageMeasure MeasurePrinterPage(QPrinter& printer, const QFont& text_font);

// The font size that the layout's spacing is based on, in whole points.
int PrintFontSize(const QFont& text_font);

enum class PrintResult { kPrinted, kCancelled, kFailed };

// Paints PAGES on PRINTER: the header in "Courier New" 10, the lines in
// TEXT_FONT. Positions are scaled from 600 dpi to the printer's resolution.
// PAGE_DONE, when given, is called after each page with the number of pages
// painted so far; when it returns false the print job is aborted and no
// further page is painted. kFailed when the job could not be started or a
// page could not be begun.
PrintResult PrintPages(QPrinter& printer, const std::vector<PrintedPage>& pages,
                       const QFont& text_font, const std::function<bool(int)>& page_done = {});

}  // namespace brenvik
