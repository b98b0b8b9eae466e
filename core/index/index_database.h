// The index's database file: where it lives, its schema, and opening it so
// that a damaged or foreign file is moved aside and a fresh one made, while
// a folder that cannot be written or a lock held too long by another running
// program leaves the caller without an index instead of waiting or failing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/index/sqlite_database.h"

namespace brenvik {

struct IndexOptions {
  // The database file; empty for the default place (see DefaultIndexPath).
  std::string database_path;
  // How long to wait for another program's lock before doing without.
  int busy_timeout_ms = 3000;
  // Largest size of the database in pages (4 KiB each); 0 for no limit.
  std::int64_t max_pages = 0;
};

// $XDG_CACHE_HOME/brenvik/index.sqlite, or ~/.cache/brenvik/index.sqlite when
// XDG_CACHE_HOME is unset or not an absolute path (%LOCALAPPDATA%\brenvik on
// Windows). Empty when neither can be found.
std::string DefaultIndexPath();

// The file OPTIONS name: database_path or the default.
std::string IndexPath(const IndexOptions& options);

// Schema version kept in the file; a file of any other version is rebuilt.
// Version 2: archive member names as UTF-8 (a zip's in code page 437 turned
// into UTF-8), damaged containers without a file system among the unreadable
// images, and DOS 2 files with file number 0 read whole: records of version
// 1 differ from what a reading gives now.
constexpr std::int64_t kIndexSchemaVersion = 2;

// Opens the index's database for reading and writing, creating its folder and
// the file, and the schema in it, when missing. A file that is not a database,
// is damaged, cut short or of another program or version is renamed to
// PATH.damaged and a new one made. Null when there is no usable index; then
// *NOTICE says why in one line. *NOTICE also tells of a file moved aside.
std::unique_ptr<Database> OpenIndexDatabase(const IndexOptions& options, std::string* notice);

// Renames a damaged database file (and its journal files) out of the way, so
// that the next open makes a fresh one.
void MoveDamagedIndexAside(const std::string& path);

// The statements that make the indexes of the entries when missing, and that
// drop them (a first build fills the table without them, then makes them whole).
const char* EntryIndexesSql();
const char* DropEntryIndexesSql();

// The key the name index sorts entries by: the shown name, upper-cased.
std::string NameKey(const std::string& raw_name, bool is_directory);

// The one line a user sees when the index cannot be used or updated.
std::string IndexNotice(const std::string& path, const std::string& what);

}  // namespace brenvik
