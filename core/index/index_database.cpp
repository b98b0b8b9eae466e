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
// stored. An image file is known by its folder and name; everything else of
// it (the version read, its records, entries and digests) is one packed
// value (see packed_image.h). Nothing of a file's content itself is kept.
const char kFolderTable[] =
    "CREATE TABLE folder(id INTEGER PRIMARY KEY, path BLOB NOT NULL UNIQUE)";
const char kImageTable[] =
    "CREATE TABLE image(id INTEGER PRIMARY KEY, folder INTEGER NOT NULL, name BLOB NOT NULL,"
    " packed BLOB NOT NULL, UNIQUE(folder, name))";

// The first layout: a row per record and per entry.
constexpr std::int64_t kOldLayoutVersion = 1;

// True when the file holds exactly the tables of this version, column for
// column (SQLite keeps each table's statement as it was given), and their
// unique indexes.
bool SchemaIsComplete(Database& database) {
  Statement tables(database, "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
  int seen = 0;
  while (tables.Step()) {
    const std::string type = tables.Blob(0);
    const std::string name = tables.Blob(1);
    const std::string sql = tables.Blob(2);
    const bool expected =
        (type == "table" && name == "folder" && sql == kFolderTable) ||
        (type == "table" && name == "image" && sql == kImageTable) ||
        (type == "index" && (name == "sqlite_autoindex_folder_1" ||
                             name == "sqlite_autoindex_image_1") && tables.IsNull(2));
    if (!expected) return false;
    ++seen;
  }
  return !tables.failed() && seen == 4;
}

enum class Prepared { kReady, kForeign, kOldLayout, kFailed };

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

// Switches to WAL and makes or checks the schema.
Prepared Prepare(Database& database, const IndexOptions& options) {
  if (!UseWal(database, options)) return Prepared::kFailed;
  // The marks and the tables from one snapshot: read apart, they could
  // straddle another program's making of the schema and look like a foreign file's.
  if (!database.Execute("BEGIN")) return Prepared::kFailed;
  const std::int64_t application = database.QueryInteger("PRAGMA application_id", -1);
  const std::int64_t version = database.QueryInteger("PRAGMA user_version", -1);
  const bool complete = SchemaIsComplete(database);
  database.Execute("COMMIT");
  if (!database.ok()) return Prepared::kFailed;
  if (application == kApplicationId && version == kOldLayoutVersion) return Prepared::kOldLayout;
  if (application != kApplicationId || version != kIndexSchemaVersion) {
    if (application != 0 || version != 0) return Prepared::kForeign;
    // An empty file is made ours; two programs starting at once do it in turn.
    if (!database.Execute("BEGIN IMMEDIATE")) return Prepared::kFailed;
    const std::int64_t tables = database.QueryInteger("SELECT count(*) FROM sqlite_schema", -1);
    const std::int64_t now_application = database.QueryInteger("PRAGMA application_id", -1);
    bool good = database.ok();
    if (good && tables == 0) {
      good = database.Execute(std::string(kFolderTable) + ";" + kImageTable) &&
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
  } else if (!complete) {
    // Ours by its marks, but a table missing or of other columns.
    return Prepared::kForeign;
  }
  database.Execute("PRAGMA synchronous=NORMAL");
  // A small page cache: values are written once and read in one pass; a
  // larger one only holds memory (64 MiB of it took a first search of
  // 100,000 images from 11 to 104 MB).
  database.Execute("PRAGMA cache_size=-8192");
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
  RemoveIndexJournals(path);
}

void RemoveIndexJournals(const std::string& path) {
  // The journal files belong to the file moved away and would be taken for
  // the new one's. A link is removed itself, never what it points at.
  std::error_code error;
  fs::remove(PathFromBytes(path + "-wal"), error);
  fs::remove(PathFromBytes(path + "-shm"), error);
}

bool MoveLinksAside(const std::string& path) {
  bool moved = false;
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const fs::path file = PathFromBytes(path + suffix);
    std::error_code error;
    const fs::file_status status = fs::symlink_status(file, error);
    if (error || !fs::exists(status) || fs::is_regular_file(status)) continue;
    // Renaming a link moves the link, not what it names.
    fs::rename(file, PathFromBytes(path + suffix + ".damaged"), error);
    if (error) fs::remove(file, error);
    moved = true;
  }
  return moved;
}

bool IndexIsWhole(const IndexOptions& options, std::string* notice) {
  std::string opened;
  std::unique_ptr<Database> database = OpenIndexDatabase(options, &opened);
  // Why it cannot be opened is told by whoever opens it next.
  if (database == nullptr) return false;
  *notice = opened;  // a file moved aside or replaced on the way
  bool whole = false;
  {
    Statement check(*database, "PRAGMA integrity_check");
    whole = check.Step() && check.Blob(0) == "ok" && !check.Step() && !check.failed();
  }
  const bool corrupt = !whole && (database->ok() || database->error() == DatabaseError::kCorrupt);
  database.reset();
  if (corrupt) {
    const std::string path = IndexPath(options);
    MoveDamagedIndexAside(path);
    *notice = IndexNotice(path, "damaged: moved to " + path + ".damaged and made anew");
  }
  return whole;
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
  if (MoveLinksAside(path)) {
    *notice = IndexNotice(path, "a link or other file that is no index was in its place: moved"
                                " aside (.damaged) and made anew");
  }
  // Each way a file is put right is taken at most once.
  bool moved = false;
  bool replaced = false;
  for (;;) {
    auto database = std::make_unique<Database>(path, true, options.busy_timeout_ms);
    const Prepared prepared =
        database->ok() ? Prepare(*database, options) : Prepared::kFailed;
    if (prepared == Prepared::kReady) return database;
    if (prepared == Prepared::kOldLayout && !replaced) {
      // Ours, of the first layout: nothing in it is lost that a search does not read again.
      database.reset();
      fs::remove(PathFromBytes(path), error);
      RemoveIndexJournals(path);
      if (notice->empty()) *notice = IndexNotice(path, "of an older version: made anew");
      replaced = true;
      continue;
    }
    const bool damaged = prepared == Prepared::kForeign || prepared == Prepared::kOldLayout ||
                         database->error() == DatabaseError::kCorrupt;
    if (damaged && !moved) {
      database.reset();
      MoveDamagedIndexAside(path);
      *notice = IndexNotice(path, "damaged or not an index: moved to " + path +
                                      ".damaged and made anew");
      moved = true;
      continue;
    }
    *notice = IndexNotice(path, "not used: " + Reason(*database));
    return nullptr;
  }
}

}  // namespace brenvik
