#include "core/index/index_database.h"

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/fs/atari_names.h"
#include "core/text/file_names.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

namespace fs = std::filesystem;

// "BRNK": marks the file as this program's index.
constexpr std::int64_t kApplicationId = 0x42524E4B;

// Folders are kept by their whole path (raw bytes ending in the separator),
// so that a search of any folder finds what a search of a folder above it
// stored. An image file is known by its folder and name; the version read is
// told by its size, times, device and inode. Each image the file holds (one,
// or one per disk image in an archive) is a record, in the order the scan
// gave them; each directory entry is a row of its record (its id made of the
// record's and its place, see EntryRowId), with the digest of the file's content. Nothing of a file's content itself is kept. Entries are
// found by their shown name (upper-cased) and by the first 8 bytes of their
// digest, which is enough to find the few with the same content.
const char kSchema[] = R"sql(
CREATE TABLE folder(
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL UNIQUE
);
CREATE TABLE image(
  id INTEGER PRIMARY KEY,
  folder INTEGER NOT NULL,
  name BLOB NOT NULL,
  size INTEGER NOT NULL,
  modified_ns INTEGER NOT NULL,
  changed_ns INTEGER NOT NULL,
  device INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  UNIQUE(folder, name)
);
CREATE TABLE record(
  id INTEGER PRIMARY KEY,
  image INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  member BLOB NOT NULL,
  format TEXT NOT NULL,
  file_system TEXT NOT NULL,
  grade INTEGER NOT NULL,
  problem INTEGER NOT NULL,
  io_code INTEGER NOT NULL,
  entry_count INTEGER NOT NULL,
  disk_hash BLOB,
  disk_bytes INTEGER,
  UNIQUE(image, seq)
);
CREATE TABLE entry(
  id INTEGER PRIMARY KEY,
  name BLOB NOT NULL,
  kind INTEGER NOT NULL,
  parent INTEGER NOT NULL,
  flags INTEGER NOT NULL,
  size INTEGER NOT NULL,
  unit INTEGER NOT NULL,
  date INTEGER,
  key INTEGER NOT NULL,
  hash BLOB,
  length INTEGER
);
)sql";

// The indexes of the entries, made with the tables and again after a first
// build that went without them.
const char kEntryIndexes[] = R"sql(
CREATE INDEX IF NOT EXISTS entry_name ON entry(brenvik_name_key(name, kind));
CREATE INDEX IF NOT EXISTS entry_hash ON entry(substr(hash, 1, 8)) WHERE hash IS NOT NULL;
)sql";

std::string NameKeyFunction(const std::string& raw_name, std::int64_t kind) {
  return NameKey(raw_name, (kind & 1) != 0);
}

enum class Prepared { kReady, kForeign, kFailed };

// The file keeps its journal mode: a file in WAL mode is only asked. The
// switch to it needs the file to itself and, unlike other locks, does not
// wait for that: while another program opens or closes the same file it
// fails at once, and is tried again as long as the busy timeout allows.
bool UseWal(Database& database, const IndexOptions& options) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(options.busy_timeout_ms);
  for (;;) {
    {
      Statement mode(database, "PRAGMA journal_mode");
      if (mode.Step() && mode.Blob(0) == "wal") return true;
    }
    if (database.ok()) {
      Statement wal(database, "PRAGMA journal_mode=WAL");
      if (wal.Step() && wal.Blob(0) == "wal") return true;
    }
    if (database.error() != DatabaseError::kBusy ||
        std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    database.ClearError();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Registers the name key, switches to WAL and makes or checks the schema.
Prepared Prepare(Database& database, const IndexOptions& options) {
  if (!database.RegisterFunction("brenvik_name_key", NameKeyFunction)) return Prepared::kFailed;
  if (!UseWal(database, options)) return Prepared::kFailed;
  // Both marks from one snapshot: read apart, they could straddle another
  // program's making of the schema and look like a foreign file's.
  if (!database.Execute("BEGIN")) return Prepared::kFailed;
  const std::int64_t application = database.QueryInteger("PRAGMA application_id", -1);
  const std::int64_t version = database.QueryInteger("PRAGMA user_version", -1);
  database.Execute("COMMIT");
  if (!database.ok()) return Prepared::kFailed;
  if (application != kApplicationId || version != kIndexSchemaVersion) {
    if (application != 0 || version != 0) return Prepared::kForeign;
    // An empty file is made ours; two programs starting at once do it in turn.
    if (!database.Execute("BEGIN IMMEDIATE")) return Prepared::kFailed;
    const std::int64_t tables = database.QueryInteger("SELECT count(*) FROM sqlite_schema", -1);
    const std::int64_t now_application = database.QueryInteger("PRAGMA application_id", -1);
    bool good = database.ok();
    if (good && tables == 0) {
      good = database.Execute(kSchema) && database.Execute(kEntryIndexes) &&
             database.Execute("PRAGMA application_id=" + std::to_string(kApplicationId)) &&
             database.Execute("PRAGMA user_version=" + std::to_string(kIndexSchemaVersion));
    } else if (good && now_application != kApplicationId) {
      database.Execute("ROLLBACK");
      return Prepared::kForeign;
    }
    if (!good || !database.Execute("COMMIT")) {
      database.Execute("ROLLBACK");
      return database.error() == DatabaseError::kCorrupt ? Prepared::kForeign : Prepared::kFailed;
    }
  }
  database.Execute("PRAGMA synchronous=NORMAL");
  database.Execute("PRAGMA cache_size=-65536");
  if (options.max_pages > 0) {
    database.Execute("PRAGMA max_page_count=" + std::to_string(options.max_pages));
  }
  return database.ok() ? Prepared::kReady : Prepared::kFailed;
}

std::string Reason(const Database& database) {
  switch (database.error()) {
    case DatabaseError::kBusy:
      return "it is locked by another program";
    case DatabaseError::kReadOnly:
    case DatabaseError::kCantOpen:
      return "it cannot be written (" + database.message() + ")";
    case DatabaseError::kFull:
      return "the disk is full";
    default:
      return database.message();
  }
}

}  // namespace

const char* EntryIndexesSql() { return kEntryIndexes; }

const char* DropEntryIndexesSql() {
  return "DROP INDEX IF EXISTS entry_name; DROP INDEX IF EXISTS entry_hash;";
}

std::string NameKey(const std::string& raw_name, bool is_directory) {
  return AsciiUpperCase(AtariDisplayName(raw_name, is_directory));
}

std::string DefaultIndexPath() {
#ifdef _WIN32
  const char* local = std::getenv("LOCALAPPDATA");
  if (local == nullptr || *local == '\0') return std::string();
  return BytesFromPath(fs::u8path(local) / "brenvik" / "index.sqlite");
#else
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') {
    return BytesFromPath(fs::path(cache) / "brenvik" / "index.sqlite");
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::string();
  return BytesFromPath(fs::path(home) / ".cache" / "brenvik" / "index.sqlite");
#endif
}

std::string IndexPath(const IndexOptions& options) {
  return options.database_path.empty() ? DefaultIndexPath() : options.database_path;
}

std::string IndexNotice(const std::string& path, const std::string& what) {
  return "index " + path + ": " + what;
}

void MoveDamagedIndexAside(const std::string& path) {
  std::error_code error;
  const fs::path file = PathFromBytes(path);
  fs::rename(file, PathFromBytes(path + ".damaged"), error);
  // The journal files belong to the damaged file and would be taken for the new one's.
  fs::remove(PathFromBytes(path + "-wal"), error);
  fs::remove(PathFromBytes(path + "-shm"), error);
}

std::unique_ptr<Database> OpenIndexDatabase(const IndexOptions& options, std::string* notice) {
  const std::string path = IndexPath(options);
  if (path.empty()) {
    *notice = "index not used: no cache folder (neither XDG_CACHE_HOME nor HOME is set)";
    return nullptr;
  }
  std::error_code error;
  fs::create_directories(PathFromBytes(path).parent_path(), error);
  if (error) {
    *notice = IndexNotice(path, "not used: its folder cannot be made (" + error.message() + ")");
    return nullptr;
  }
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto database = std::make_unique<Database>(path, true, options.busy_timeout_ms);
    const Prepared prepared =
        database->ok() ? Prepare(*database, options) : Prepared::kFailed;
    if (prepared == Prepared::kReady) return database;
    const bool damaged =
        prepared == Prepared::kForeign || database->error() == DatabaseError::kCorrupt;
    if (damaged && attempt == 0) {
      database.reset();
      MoveDamagedIndexAside(path);
      *notice = IndexNotice(path, "damaged or not an index: moved to " + path +
                                      ".damaged and made anew");
      continue;
    }
    *notice = IndexNotice(path, "not used: " + Reason(*database));
    return nullptr;
  }
  return nullptr;
}

}  // namespace brenvik
