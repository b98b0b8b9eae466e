// The lines of the search report.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/search/line_store.h"
#include "core/search/result_lists.h"
#include "lang/language_tables.h"

namespace brenvik {

// The report's lines in order: for a cancelled search a line that says so,
// the header (search text, explored images, hits, base folder in its shown
// form), the hit lines, then the sections of skipped and of unreadable images
// where they have lines. The lists' lines are read where they lie, never
// copied: the report of millions of hits costs a few lines of its own. It
// holds the lists it was made from, which must outlive it unchanged.
class ReportText {
 public:
  ReportText() = default;  // a report of no lines
  ReportText(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
             const std::string& SUCHTEXT, const std::string& WORK_DIR, const Language& language);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Line K (below size()).
  std::string_view operator[](std::size_t k) const;
  // Hands each line in order to EMIT.
  void ForEach(const std::function<void(std::string_view)>& emit) const;
  // The lines as strings, for printing and tests.
  std::vector<std::string> Lines() const;

 private:
  // A run of lines that follow each other in the report: the report's own
  // lines (LIST null) or one of the lists.
  struct Part {
    const LineStore* list = nullptr;
    std::size_t first = 0;     // the report's index of the run's first line
    std::size_t from = 0;      // its index in its store
    std::size_t count = 0;
  };
  void AddOwn(std::string_view line);
  void AddList(const LineStore& list);

  LineStore own_;  // the header and the sections' headings
  std::vector<Part> parts_;
  std::size_t size_ = 0;
};

// Hands each report line in order to EMIT. Nothing is copied, so a report of
// any length can be written out as it is formed.
void ForEachReportLine(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                       const std::string& SUCHTEXT, const std::string& WORK_DIR,
                       const Language& language,
                       const std::function<void(std::string_view)>& emit);

// The report lines as strings.
std::vector<std::string> ZEILEN(const ResultLists& lists, std::int64_t IMGCNT, std::int64_t FUND,
                                const std::string& SUCHTEXT, const std::string& WORK_DIR,
                                const Language& language);

}  // namespace brenvik
