// The index during one scan: the lookups the readers answer unchanged images
// with, the writer that stores what they read, and the tidying after the scan
// (images gone are dropped, a database found damaged is moved aside).
#pragma once

#include <memory>
#include <string>

#include "core/index/index_database.h"
#include "core/index/index_lookup.h"
#include "core/index/index_snapshot.h"
#include "core/index/index_writer.h"
#include "core/index/indexed_examiner.h"
#include "core/search/scan.h"

namespace brenvik {

class IndexSession {
 public:
  // Opens the index for a scan of TOP (a path ending in the separator) that
  // wants the entries WANTED says. Null when the index cannot be used; then
  // the scan runs without it. *NOTICE gets one line for the user, if any.
  static std::unique_ptr<IndexSession> Begin(const IndexOptions& options, const std::string& top,
                                             const EntriesWanted& wanted, std::string* notice);
  ~IndexSession();
  IndexSession(const IndexSession&) = delete;
  IndexSession& operator=(const IndexSession&) = delete;

  // The examiner for the scan; valid while the session lives.
  Scan::ImageExaminer Examiner() { return examiner_->AsExaminer(); }

  // Image data the examiner reads takes its room from MEMORY.
  void SetMemory(MemoryBudget* memory) { examiner_->set_memory(memory); }

  // Image files answered from the index, and read, so far.
  std::size_t answered() const { return examiner_ != nullptr ? examiner_->answered() : answered_; }
  std::size_t read() const { return examiner_ != nullptr ? examiner_->read() : read_; }

  // After the scan: when it ran to its end (COMPLETE), the images the index
  // held below the top that it did not meet are dropped. Writes what is
  // queued and closes the database. *NOTICE gets one line when the index
  // could not be updated (and has none yet). True when the index now holds
  // everything the scan read.
  bool End(bool complete, std::string* notice);

 private:
  IndexSession() = default;

  std::string path_;
  std::string top_;
  std::unique_ptr<IndexLookup> lookup_;
  std::unique_ptr<IndexWriter> writer_;
  std::unique_ptr<IndexedExaminer> examiner_;
  bool ended_ = false;
  bool writer_missing_ = false;  // the index answers but is not updated
  std::size_t answered_ = 0;  // the counts, kept when the examiner is gone
  std::size_t read_ = 0;
};

// Removes the index file PATH and its journal files: what is done with an
// index that cannot be kept without leaving its log behind (a full disk).
void GiveUpIndex(const std::string& path);

// Opens the index for the lookups of a search of TOP (see IndexLookup::Open);
// a database found damaged on the way is moved aside and a fresh one opened.
// Null, with *NOTICE, when there is no usable index.
std::unique_ptr<IndexLookup> OpenIndexLookup(const IndexOptions& options, const std::string& top,
                                             const EntriesWanted& wanted, std::string* notice);

// Opens the index and loads what it holds below TOP (see IndexSnapshot::Load);
// a database found damaged on the way is moved aside and a fresh one loaded. Null, with *NOTICE, when
// there is no usable index.
std::unique_ptr<IndexSnapshot> LoadIndexSnapshot(const IndexOptions& options,
                                                 const std::string& top,
                                                 const EntriesWanted& wanted, std::string* notice,
                                                 bool leave_quiet = false);

}  // namespace brenvik
