#include "core/index/indexed_search.h"

#include "core/index/index_session.h"
#include "core/text/file_names.h"

namespace brenvik {
namespace {

// Runs SEARCH (a SearchFolder call with the examiner given) with the index
// for TOP, or without it when it cannot be used.
template <typename Search>
FolderSearchResult WithSession(const IndexOptions& options, const std::string& top,
                               const EntriesWanted& wanted, IndexUse* use, MemoryBudget* memory,
                               Search search) {
  IndexUse local;
  IndexUse& report = use != nullptr ? *use : local;
  report = IndexUse();
  std::unique_ptr<IndexSession> session =
      IndexSession::Begin(options, WithTrailingSeparator(top), wanted, &report.notice);
  if (session == nullptr) return search(Scan::ImageExaminer());
  report.used = true;
  session->SetMemory(memory);
  FolderSearchResult result = search(session->Examiner());
  const bool complete = !result.cancelled && result.open_error == 0;
  report.up_to_date = session->End(complete, &report.notice) && complete;
  report.answered = session->answered();
  report.read = session->read();
  return result;
}

}  // namespace

FolderSearchResult SearchFolderWithIndex(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                         const Language& language, ErrorBox& boxes,
                                         const IndexOptions& options, IndexUse* use,
                                         const std::atomic<bool>* cancel, std::size_t readers,
                                         MemoryBudget* memory) {
  return WithSession(options, WORK_DIR, EntriesWanted::Matching(SUCHTEXT), use, memory,
                     [&](const Scan::ImageExaminer& examiner) {
                       return SearchFolder(WORK_DIR, SUCHTEXT, language, boxes, cancel, readers,
                                           examiner, memory);
                     });
}

bool RefreshIndex(const std::string& top, const Language& language, ErrorBox& boxes,
                  const IndexOptions& options, IndexUse* use, const std::atomic<bool>* cancel,
                  std::size_t readers, MemoryBudget* memory) {
  IndexUse local;
  IndexUse& report = use != nullptr ? *use : local;
  WithSession(options, top, EntriesWanted::None(), &report, memory,
              [&](const Scan::ImageExaminer& examiner) {
                // Without the index there is nothing to bring up to date.
                if (!examiner) return FolderSearchResult();
                // An empty search text matches no name: of the report only
                // the messages about images are wanted.
                return SearchFolder(top, "", language, boxes, cancel, readers, examiner, memory);
              });
  return report.up_to_date;
}

}  // namespace brenvik
