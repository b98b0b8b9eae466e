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

struct PrintedLine {
  int y = 0;         // top of the line
  std::string text;  // tabs already expanded; empty lines keep their place
};

struct PrintedPage {
  int number = 1;
  std::string caption;     // "< " + window caption + " >", at (kMargin, kHeaderY)
  std::string page_label;  // page word + page number, at (kPageLabelX, kHeaderY)
  std::vector<PrintedLine> lines;  // each at x = kMargin
};

struct ReportLayout {
  static constexpr int kMargin = 500;
  static constexpr int kHeaderY = 100;
  static constexpr int kPageLabelX = 4000;
  static constexpr int kPageDepth = 6000;  // a page ends after the line past this depth
};

// Splits the report LINES into pages for a text font of FNT_SIZE points: the
// first line 20 x FNT_SIZE below the header, then one every 10 x FNT_SIZE, and
// a page break after the first line whose offset exceeds kPageDepth. No page
// follows the last line. CAPTION is the result window's caption, PAGE_WORD
// the word before the page number ("Seite:" / "Page:").
std::vector<PrintedPage> LayOutReport(const std::vector<std::string>& lines, int FNT_SIZE,
                                      const std::string& caption, const std::string& page_word);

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
