// What the index holds about the images below one folder, loaded in one read:
// each image file's identity and its packed value (or only its heads when no
// entry of it is wanted), for the answers from the index alone (--cached, the
// window's first answer, the catalogue). Records are decoded from memory, on
// any thread. A search that checks every image looks them up one by one
// instead (see IndexLookup).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/image/platform_file.h"
#include "core/index/image_hashes.h"
#include "core/index/sqlite_database.h"
#include "core/search/image_record.h"
#include "core/search/name_match.h"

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

// One image file the index holds. Its folder, name and packed value lie in
// the snapshot's shared buffers (see IndexSnapshot::FolderOf, NameOf).
struct StoredImage {
  std::int64_t id = 0;
  FileIdentity identity;
  std::uint32_t folder = 0;  // among the snapshot's folders
  std::uint32_t part = 0;    // the buffers (of one reading thread) its name and value lie in
  std::uint32_t name_length = 0;
  std::uint32_t packed_length = 0;
  std::size_t name_at = 0;
  std::size_t packed_at = 0;
  bool whole = false;    // the value is kept whole; otherwise only its heads
  bool damaged = false;  // the value failed its checks: the image is read again
};

class IndexSnapshot {
 public:
  // Loads the images below TOP (a path ending in the separator) from
  // DATABASE in one read: each image's identity, and of its value what WANTED
  // asks for (whole when entries are wanted and, with kMatching, one of its
  // names matches; its heads otherwise). Null, with the database's error in
  // *ERROR, when the index could not be read. With LEAVE_QUIET, images whose
  // records were all searched whole without a problem and hold no matching
  // name are only counted (quiet_records()): an answer from the index alone
  // needs no more of them. A value that fails its checks is not used.
  // A large index is read on up to READERS threads, each reading a range of
  // ids on a connection of its own that OPEN_CONNECTION makes (null: fewer
  // threads read it); a small one on DATABASE alone.
  using ConnectionOpener = std::function<std::unique_ptr<Database>()>;
  static std::unique_ptr<IndexSnapshot> Load(std::unique_ptr<Database> database,
                                             const std::string& top, const EntriesWanted& wanted,
                                             DatabaseError* error, bool leave_quiet = false,
                                             std::size_t readers = 1,
                                             const ConnectionOpener& open_connection = {});

  const std::string& top() const { return top_; }
  // The records left out by LEAVE_QUIET.
  std::int64_t quiet_records() const { return quiet_records_; }
  // Values that failed their checks (their images are read again).
  std::size_t damaged_count() const { return damaged_count_; }
  const std::vector<StoredImage>& images() const { return images_; }

  // The whole path of STORED's folder, ending in the separator, and its name.
  const std::string& FolderOf(const StoredImage& stored) const { return folders_[stored.folder]; }
  std::string NameOf(const StoredImage& stored) const { return std::string(NameView(stored)); }

  // The stored image NAME of the folder FOLDER (a whole path), or null.
  const StoredImage* Find(const std::string& folder, const std::string& name) const;

  // Makes the records of STORED as a scan of its file would, into OUT; the
  // identity's folder part is left to the caller. Records get their entries
  // when they were wanted (with kMatching, only the records with a matching
  // name). False, with OUT unchanged, when the value is damaged or holds
  // values this program does not know: the image is then read instead.
  // FILE_HASHES, when given, gets the digests of each record's entries.
  // Safe to call from several threads at once.
  bool Records(const StoredImage& stored, std::vector<ImageRecord>& out,
               std::vector<std::vector<FileHash>>* file_hashes = nullptr) const;

 private:
  // What one thread read of the images. Its buffers stay where they are; its
  // images are appended to the snapshot's.
  struct LoadedPart {
    std::string names;
    std::string packed;
    std::vector<StoredImage> images;  // offsets into NAMES and PACKED
    std::int64_t quiet_records = 0;
    std::size_t damaged_count = 0;
  };

  IndexSnapshot() = default;
  bool LoadImages(Database& database, std::size_t readers, const ConnectionOpener& open_connection,
                  const std::string& top, bool leave_quiet, DatabaseError* helper_error);
  std::string_view NameView(const StoredImage& stored) const {
    return std::string_view(parts_[stored.part].names).substr(stored.name_at, stored.name_length);
  }
  std::string_view PackedView(const StoredImage& stored) const {
    return std::string_view(parts_[stored.part].packed)
        .substr(stored.packed_at, stored.packed_length);
  }
  bool ReadImages(Database& database, const std::string& top, std::int64_t first_id,
                  std::int64_t last_id,
                  const std::unordered_map<std::int64_t, std::uint32_t>& folder_by_id,
                  bool leave_quiet, LoadedPart& part) const;
  void Keep(std::int64_t id, std::uint32_t folder, std::string_view name, std::string_view packed,
            bool leave_quiet, LoadedPart& part) const;
  void MakeTable() const;
  std::size_t Slot(std::uint32_t folder, std::string_view name) const;

  std::string top_;
  EntriesWanted wanted_;
  std::unique_ptr<NameMatcher> matcher_;  // with kMatching
  char first_character_ = '\0';  // every matching name's first, or 0 when any
  std::int64_t quiet_records_ = 0;
  std::size_t damaged_count_ = 0;
  std::vector<std::string> folders_;
  std::unordered_map<std::string, std::uint32_t> folder_by_path_;
  std::vector<LoadedPart> parts_;  // names and values kept, one part per reading thread
  std::vector<StoredImage> images_;
  // Made by the first Find: open addressing, image position + 1, 0 for free.
  mutable std::once_flag table_made_;
  mutable std::vector<std::uint32_t> table_;
};

// A folder the index holds: its id and whole path (ending in the separator).
struct StoredFolder {
  std::int64_t id = 0;
  std::string path;
};

// Calls TAKE for every folder DATABASE holds below TOP (a path ending in the
// separator, TOP included), each path once; paths no folder a search meets
// can have (too long, or not ending in the separator) are passed over.
// False when they could not be read.
bool ReadStoredFolders(Database& database, const std::string& top,
                       const std::function<void(StoredFolder folder)>& take);

// The end of the range of paths that begin with PREFIX: every such path P has
// PREFIX <= P < PathRangeEnd(PREFIX). PREFIX must not be empty.
std::string PathRangeEnd(const std::string& prefix);

}  // namespace brenvik
