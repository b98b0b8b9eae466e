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

// How much of the index file a reading connection maps into memory (SQLite's
// mmap_size): its pages are then read in place instead of copied into a
// cache of the connection's own. Beyond it, pages are read as usual.
constexpr std::int64_t kIndexMapBytes = std::int64_t{1} << 30;

// Schema version kept in the file; a file of any other version is rebuilt.
constexpr std::int64_t kIndexSchemaVersion = 2;

// Opens the index's database for reading and writing, creating its folder and
// the file, and the schema in it, when missing. A file that is not a database,
// is damaged, cut short, of another program or version, or lacks a table or a
// column of this one is renamed to PATH.damaged and a new one made; an index
// of the first layout is replaced. A link (or anything but a file) at PATH or
// at its -wal or -shm file is moved aside, never followed. Null when there is
// no usable index; then *NOTICE says why in one line. *NOTICE also tells of a
// file moved aside or replaced.
std::unique_ptr<Database> OpenIndexDatabase(const IndexOptions& options, std::string* notice);

// True when SQLite finds the file whole (PRAGMA integrity_check, a read of
// every page and index): what a tool that reads the whole index
// (brenvik-dupes, brenvik-catalog) asks first, since a damaged tree can hide
// rows without an error. A file found damaged is moved aside; then *NOTICE
// says so. A file that cannot be opened counts as not whole, without a notice
// beyond what opening it says.
bool IndexIsWhole(const IndexOptions& options, std::string* notice);

// Renames a damaged database file out of the way and removes its journal
// files, so that the next open makes a fresh one.
void MoveDamagedIndexAside(const std::string& path);
// Removes the -wal and -shm files of PATH (links themselves, never what
// they point at).
void RemoveIndexJournals(const std::string& path);
// Renames whatever is at PATH, PATH-wal or PATH-shm but a regular file (a
// symbolic link above all) to its name with ".damaged" added. True when one was.
bool MoveLinksAside(const std::string& path);

// The one line a user sees when the index cannot be used or updated.
std::string IndexNotice(const std::string& path, const std::string& what);

}  // namespace brenvik
