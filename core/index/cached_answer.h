// Answers from the index alone, without looking at any image: the window's
// first answer while the search checks the images, and brenvik-find --cached.
// What the index holds may be out of date: images changed, added or removed
// since the last search of their folder are not seen.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/index/index_database.h"
#include "core/index/index_snapshot.h"
#include "core/search/error_box.h"
#include "core/search/folder_search.h"
#include "core/search/scan.h"
#include "core/search/search_run.h"
#include "lang/language_tables.h"

namespace brenvik {

// Hands the records the index holds of the images below TOP (ending in the
// separator) to CONSUMER in the order a search would: FolderReached for the
// top folder first and for each further folder that holds images (numbered
// on from 1; IMAGES lists only the image files the index holds),
// ListEntryReached with the position in that list, RecordReady per record.
// Each record carries its entries as WANTED says (with Matching, a record has
// its entries only when one of its names matches; the others come without).
// With QUIET given, the records of images searched whole, without a problem
// and without a matching name are not handed out, only counted in *QUIET:
// the answer comes without reading the whole index (the window's first rows,
// the report's count of explored images).
// Once CANCEL (when given) is set, the replay ends before the next image.
// Returns false, with *NOTICE, when there is no usable index.
bool ReplayFromIndex(const IndexOptions& options, const std::string& top,
                     const EntriesWanted& wanted, ScanConsumer& consumer, std::string* notice,
                     std::int64_t* quiet = nullptr, const std::atomic<bool>* cancel = nullptr);

// The report of a search for SUCHTEXT below WORK_DIR as the index has it:
// what brenvik-find --cached prints. Message boxes are replayed to BOXES.
FolderSearchResult CachedSearch(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                                const Language& language, ErrorBox& boxes,
                                const IndexOptions& options, std::string* notice);

// The index's answer for SUCHTEXT below WORK_DIR as records for a window's
// list: SINK gets each record that holds a hit, with the number of hit lines
// the report would write for it, in the report's order. Images with problems
// are left out: only a search that looks at them tells what is wrong now.
// Once CANCEL (when given) is set, the answer ends before the next image.
// Returns false, with *NOTICE, when there is no usable index.
bool ReplayHitsFromIndex(const std::string& WORK_DIR, const std::string& SUCHTEXT,
                         const IndexOptions& options, RecordSink& sink, std::string* notice,
                         const std::atomic<bool>* cancel = nullptr);

}  // namespace brenvik
