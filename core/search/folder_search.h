// A whole search in one call: the scan of a folder tree and the report built
// from its records, without any window. The command-line search, the tests and
// the benchmarks search this way.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/search/error_box.h"
#include "core/search/reader_pool.h"
#include "core/search/result_lists.h"
#include "core/search/scan.h"
#include "core/search/search_report.h"
#include "lang/language_tables.h"

namespace brenvik {

struct FolderSearchResult {
  ResultLists results;
  std::int64_t IMGCNT = 0;
  std::int64_t FUND = 0;
  bool cancelled = false;
  int open_error = 0;  // errno when WORK_DIR itself could not be opened
};

// Feeds a scan's records (or records replayed from elsewhere) to REPORT.
class ReportFromScan : public ScanConsumer {
 public:
  explicit ReportFromScan(SearchReport& report) : report_(report) {}
  void FolderReached(std::size_t, const std::string& path, const std::vector<PFILES>&) override {
    report_.StartFolder(path);
  }
  void RecordReady(ImageRecord record) override { report_.Take(record); }

 private:
  SearchReport& report_;
};

// Searches WORK_DIR (ending in the separator) and every folder below it for
// SUCHTEXT (completed and upper-cased). Message boxes go to BOXES, in order.
// EXAMINER, when given, takes the place of ExamineImageFile (tests). MEMORY,
// when given, bounds the image data all readers hold at once.
FolderSearchResult SearchFolder(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                const Language& language, ErrorBox& boxes,
                                const std::atomic<bool>* cancel = nullptr,
                                std::size_t readers = ReaderPool::kDefaultThreads,
                                const Scan::ImageExaminer& examiner = {},
                                MemoryBudget* memory = nullptr);

}  // namespace brenvik
