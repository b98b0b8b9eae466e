// Every entry of an image by one path that names it alone, and finding an
// entry by the path a user types: the one form and the one lookup that every
// tool, window and export uses.
//
// An entry's path is its directories' names and its own, "/" between them
// ("DIR/SUB/NAME.EXT"), each name as PathComponent makes it and shown as
// ShownPathComponent shows it (an Atari name's own "/" as "\x2F"). A name met
// again in the same directory is numbered from its second entry on:
// "DOS.SYS", "DOS.SYS#2", "DOS.SYS#3", so that no two entries share a path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/fs/file_system.h"

namespace brenvik {

// For each of ENTRIES (one image's walk, in walk order), which entry of its
// name in its directory it is: 1 for the first, 2 for the next, ...
std::vector<std::uint32_t> RepeatNumbers(const std::vector<DirectoryEntry>& entries);

// The last part of an entry's path: ENTRY's name shown, with "#NUMBER" after
// it from the second entry of the name on.
std::string UniquePathComponent(const DirectoryEntry& entry, std::uint32_t number);

// The path of each of ENTRIES, index by index.
std::vector<std::string> UniqueEntryPaths(const std::vector<DirectoryEntry>& entries);

// The same paths and numbers for one image, made when first asked for: a
// consumer that needs the paths of a few entries only (a search's hits) pays
// for the image only when it has some.
class EntryPaths {
 public:
  // ENTRIES must outlive the object.
  explicit EntryPaths(const std::vector<DirectoryEntry>& entries) : entries_(entries) {}
  const std::string& Of(std::size_t index);
  std::uint32_t NumberOf(std::size_t index);

 private:
  const std::vector<DirectoryEntry>& entries_;
  std::vector<std::string> paths_;
  std::vector<std::uint32_t> numbers_;
};

struct EntryLookup {
  bool found = false;
  std::size_t index = 0;  // the entry, when found
  // Entries the typed path matches: 1 when found; more than 1 when it
  // matches several in letter case only (none is chosen then); 0 for none.
  std::size_t same_path_count = 0;
};

// The entry of ENTRIES whose path is TYPED (a leading "/" allowed): the one
// whose path has TYPED's bytes, else the only one whose path differs from it
// in the letter case of A-Z alone.
EntryLookup FindEntryByPath(const std::vector<DirectoryEntry>& entries, const std::string& typed);

}  // namespace brenvik
