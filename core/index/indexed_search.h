// A whole search with the index: the same scan and report as SearchFolder,
// with unchanged images answered from the index and the others read and
// written back. The report is the one a search without the index gives; when
// the index cannot be used the search simply runs without it.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "core/index/index_database.h"
#include "core/search/error_box.h"
#include "core/search/folder_search.h"
#include "core/search/reader_pool.h"
#include "lang/language_tables.h"

namespace brenvik {

// As SearchFolder. *NOTICE gets one line for the user when the index could
// not be used or updated (empty otherwise).
FolderSearchResult SearchFolderWithIndex(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                         const Language& language, ErrorBox& boxes,
                                         const IndexOptions& options, std::string* notice,
                                         const std::atomic<bool>* cancel = nullptr,
                                         std::size_t readers = ReaderPool::kDefaultThreads);

// Brings the index up to date for TOP (ending in the separator): reads the
// images that changed, drops those gone. Messages about images go to BOXES.
// False, with *NOTICE, when there is no usable index; true after a cancelled
// scan too (what was read is kept).
bool RefreshIndex(const std::string& top, const Language& language, ErrorBox& boxes,
                  const IndexOptions& options, std::string* notice,
                  const std::atomic<bool>* cancel = nullptr,
                  std::size_t readers = ReaderPool::kDefaultThreads);

}  // namespace brenvik
