// What a search asks the index of each image file it meets, at the moment it
// meets it: the readers look their images up themselves, on a few
// connections they share (each used by one reader at a time), so that
// nothing of the index is loaded before the scan starts and the lookups go
// on beside the reading of the other images.
// Only the folders below the top are read up front; the images the index
// holds there are listed on a thread of their own while the scan runs, so
// that those the search did not meet can be dropped after it.
#pragma once

#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/image/platform_file.h"
#include "core/index/index_snapshot.h"
#include "core/index/sqlite_database.h"
#include "core/search/image_record.h"
#include "core/search/name_match.h"

namespace brenvik {

// One image file the index holds, as a lookup found it.
struct FoundImage {
  std::int64_t id = 0;
  std::size_t slot = 0;   // where the lookup that found it was made
  std::string packed;     // its value; empty when damaged
  FileIdentity identity;  // the version of the file the value was read from
  bool damaged = false;   // the value failed its checks: the image is read again
  bool matches = false;   // with a search text: one of its names matches
};

class IndexLookup {
 public:
  // Reads the folders below TOP (a path ending in the separator) from
  // DATABASE, the index file PATH, and starts listing the images they hold.
  // WANTED says which records get their entries (see EntriesWanted). Null,
  // with the database's error in *ERROR, when the folders cannot be read.
  static std::unique_ptr<IndexLookup> Open(std::unique_ptr<Database> database,
                                           const std::string& path, int busy_timeout_ms,
                                           const std::string& top, const EntriesWanted& wanted,
                                           DatabaseError* error);
  ~IndexLookup();
  IndexLookup(const IndexLookup&) = delete;
  IndexLookup& operator=(const IndexLookup&) = delete;

  // The image NAME of the folder FOLDER (a whole path): true, with FOUND
  // set, when the index holds it. Safe to call from several threads at once.
  // A lookup that fails finds nothing: the image is then read.
  bool Find(const std::string& folder, const std::string& name, FoundImage& found);

  // Makes the records of FOUND (not damaged) as a scan of the file FOLDER +
  // NAME would, into OUT; the identity's folder part is left to the caller.
  // False, with OUT unchanged, when the value does not decode.
  bool Records(const FoundImage& found, const std::string& folder, const std::string& name,
               std::vector<ImageRecord>& out) const;

  // FOUND was met by the search. Safe to call from several threads at once.
  void MarkSeen(const FoundImage& found);

  // After the scan: ends the lookups and gives the images the index held
  // below the top when the search started that it did not meet. False when
  // they could not be listed (then none is to be dropped).
  bool FinishLookups(std::vector<std::int64_t>& unseen);

  // Values that failed their checks (their images were read again).
  std::size_t damaged_count() const { return damaged_count_.load(); }
  // The database itself failed a read as a damaged file does.
  bool found_damage() const { return found_damage_.load(); }

 private:
  struct Connection;
  // A connection and the ids met through it; held by one thread at a time.
  struct Slot {
    std::atomic<bool> busy{false};
    std::unique_ptr<Connection> connection;
    bool open_failed = false;
    std::vector<std::int64_t> seen;
  };

  IndexLookup() = default;
  Slot& TakeSlot();
  Connection* ConnectionOf(Slot& slot);
  void Failed(const Database& database);

  std::string path_;
  int busy_timeout_ms_ = 0;
  EntriesWanted wanted_;
  std::unique_ptr<NameMatcher> matcher_;  // with kMatching
  char first_character_ = '\0';
  std::unordered_map<std::string, std::int64_t> folder_ids_;  // by whole path
  std::unique_ptr<Database> database_;  // the listing's, in its own read transaction
  std::future<bool> listing_;
  std::vector<std::int64_t> listed_;  // the ids the listing found
  std::vector<Slot> slots_;
  std::thread closer_;  // closes the connections after the lookups

  std::atomic<std::size_t> damaged_count_{0};
  std::atomic<bool> found_damage_{false};
  std::atomic<bool> broken_{false};  // lookups give up: every image is read
};

}  // namespace brenvik
