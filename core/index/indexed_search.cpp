#include "core/index/indexed_search.h"

#include "core/index/index_session.h"
#include "core/text/file_names.h"

namespace brenvik {

FolderSearchResult SearchFolderWithIndex(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                         const Language& language, ErrorBox& boxes,
                                         const IndexOptions& options, std::string* notice,
                                         const std::atomic<bool>* cancel, std::size_t readers) {
  std::unique_ptr<IndexSession> session = IndexSession::Begin(
      options, WithTrailingSeparator(WORK_DIR), EntriesWanted::Matching(SUCHTEXT), notice);
  if (session == nullptr) return SearchFolder(WORK_DIR, SUCHTEXT, language, boxes, cancel, readers);
  FolderSearchResult result =
      SearchFolder(WORK_DIR, SUCHTEXT, language, boxes, cancel, readers, session->Examiner());
  session->End(!result.cancelled && result.open_error == 0, notice);
  return result;
}

bool RefreshIndex(const std::string& top, const Language& language, ErrorBox& boxes,
                  const IndexOptions& options, std::string* notice,
                  const std::atomic<bool>* cancel, std::size_t readers) {
  std::unique_ptr<IndexSession> session =
      IndexSession::Begin(options, WithTrailingSeparator(top), EntriesWanted::None(), notice);
  if (session == nullptr) return false;
  // An empty search text matches no name: of the report only the messages
  // about images are wanted.
  const FolderSearchResult result =
      SearchFolder(top, "", language, boxes, cancel, readers, session->Examiner());
  session->End(!result.cancelled && result.open_error == 0, notice);
  return true;
}

}  // namespace brenvik
