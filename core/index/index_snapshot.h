// What the index holds about the images below one folder, loaded once when a
// search starts: each image file's identity and its records without their
// entries. Entries are loaded only for the records that need them (those with
// a name matching the search text), one image at a time, from any reader
// thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/image/platform_file.h"
#include "core/index/image_hashes.h"
#include "core/index/sqlite_database.h"
#include "core/search/image_record.h"

namespace brenvik {

// Which records get their entries.
struct EntriesWanted {
  enum Kind { kNone, kMatching, kAll };
  Kind kind = kNone;
  std::string SUCHTEXT;  // with kMatching: the completed, upper-cased search text

  static EntriesWanted None() { return {kNone, {}}; }
  static EntriesWanted All() { return {kAll, {}}; }
  static EntriesWanted Matching(std::string SUCHTEXT) { return {kMatching, std::move(SUCHTEXT)}; }
};

struct StoredRecord {
  std::int64_t id = 0;
  std::string member;
  std::string format;
  std::string file_system;
  std::int64_t grade = 0;
  std::int64_t problem = 0;
  std::int64_t io_code = 0;
  std::int64_t entry_count = 0;
  bool wanted = false;  // its entries are to be loaded
};

struct StoredImage {
  std::int64_t id = 0;
  std::string folder;  // the whole path, ending in the separator
  std::string name;    // the image file's name in it
  FileIdentity identity;
  std::vector<StoredRecord> records;  // in the order the scan gave them
};

class IndexSnapshot {
 public:
  // Loads the images below TOP (a path ending in the separator) from
  // DATABASE, which the snapshot keeps for loading entries later. Null, with
  // the database's error in *ERROR, when the index could not be read. With
  // LEAVE_QUIET, the records of images searched whole without a problem and
  // without a wanted entry are only counted (quiet_records()): an answer
  // from the index alone needs no more of them.
  static std::unique_ptr<IndexSnapshot> Load(std::unique_ptr<Database> database,
                                             const std::string& top, const EntriesWanted& wanted,
                                             DatabaseError* error, bool leave_quiet = false);

  const std::string& top() const { return top_; }
  // The records left out by LEAVE_QUIET.
  std::int64_t quiet_records() const { return quiet_records_; }
  const std::vector<StoredImage>& images() const { return images_; }

  // The stored image NAME of the folder FOLDER (a whole path), or null.
  const StoredImage* Find(const std::string& folder, const std::string& name) const;

  // Makes the records of STORED as a scan of its file would, into OUT; the
  // identity's folder part is left to the caller. False, with OUT unchanged,
  // when the index no longer holds them as loaded or holds values this
  // program does not know: the image is then read instead. FILE_HASHES, when
  // given, gets the digests of each record's entries (as far as loaded).
  bool Records(const StoredImage& stored, std::vector<ImageRecord>& out,
               std::vector<std::vector<FileHash>>* file_hashes = nullptr);

  // The images of the snapshot a search has met, and those it has not.
  void MarkSeen(const StoredImage& stored);
  std::vector<std::int64_t> UnseenImages() const;

  // The first error met while loading entries (a damaged database), kNone if none.
  DatabaseError error() const;

 private:
  IndexSnapshot() = default;
  bool FindMatching(const EntriesWanted& wanted, std::unordered_set<std::int64_t>& records);
  bool LoadImages(const std::string& top, const EntriesWanted& wanted,
                  const std::unordered_set<std::int64_t>& matching, bool leave_quiet);
  // HASHES, when given, gets the digest of each entry.
  bool LoadEntries(const StoredImage& stored, const StoredRecord& record,
                   std::vector<DirectoryEntry>& entries, std::vector<FileHash>* hashes);

  std::string top_;
  std::int64_t quiet_records_ = 0;
  std::vector<StoredImage> images_;
  std::unordered_map<std::string, std::size_t> by_path_;  // folder + name -> position
  std::unique_ptr<std::atomic<bool>[]> seen_;

  mutable std::mutex database_mutex_;  // the connection serves one reader at a time
  std::unique_ptr<Database> database_;
  std::unique_ptr<Statement> owner_query_;    // made on first use
  std::unique_ptr<Statement> entries_query_;
  std::unique_ptr<Statement> entries_only_query_;  // the same without the digests
};

// The end of the range of paths that begin with PREFIX: every such path P has
// PREFIX <= P < PathRangeEnd(PREFIX). PREFIX must not be empty.
std::string PathRangeEnd(const std::string& prefix);

}  // namespace brenvik
