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

// How a search used the index.
struct IndexUse {
  bool used = false;          // the index was opened and answered or stored
  bool up_to_date = false;    // it now holds everything the search read
  std::size_t answered = 0;   // image files answered from the index
  std::size_t read = 0;       // image files read (new, changed, or not kept)
  std::string notice;         // one line for the user when something went wrong
};

// As SearchFolder. USE, when given, tells how the index was used. MEMORY,
// when given, bounds the image data all readers hold at once, also the data
// read for the index.
FolderSearchResult SearchFolderWithIndex(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                         const Language& language, ErrorBox& boxes,
                                         const IndexOptions& options, IndexUse* use = nullptr,
                                         const std::atomic<bool>* cancel = nullptr,
                                         std::size_t readers = ReaderPool::kDefaultThreads,
                                         MemoryBudget* memory = nullptr);

// Brings the index up to date for TOP (ending in the separator): reads the
// images that changed, drops those gone. Messages about images go to BOXES.
// True when the index now holds every image below TOP as it is; false when
// there is no usable index, it could not be updated, or CANCEL stopped the
// scan (what was read is kept). USE tells more.
bool RefreshIndex(const std::string& top, const Language& language, ErrorBox& boxes,
                  const IndexOptions& options, IndexUse* use = nullptr,
                  const std::atomic<bool>* cancel = nullptr,
                  std::size_t readers = ReaderPool::kDefaultThreads,
                  MemoryBudget* memory = nullptr);

}  // namespace brenvik
