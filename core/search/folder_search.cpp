#include "core/search/folder_search.h"

#include <vector>

#include "core/folders/folder_handle.h"
#include "core/search/search_report.h"

namespace brenvik {
FolderSearchResult SearchFolder(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                const Language& language, ErrorBox& boxes,
                                const std::atomic<bool>* cancel, std::size_t readers,
                                const Scan::ImageExaminer& examiner, MemoryBudget* memory) {
  FolderSearchResult result;
  SearchReport report(language, boxes, result.results, SUCHTEXT, WORK_DIR);
  const auto top = FolderHandle::Open(WORK_DIR, &result.open_error);
  if (top != nullptr) {
    Scan scan(top, readers, cancel, memory);
    if (examiner) scan.set_examiner(examiner);
    ReportFromScan consumer(report);
    scan.Run(consumer);
    result.cancelled = scan.cancelled();
  }
  result.results.cancelled = result.cancelled;
  result.IMGCNT = report.IMGCNT;
  result.FUND = report.FUND;
  return result;
}

}  // namespace brenvik
