#include "core/search/entry_lookup.h"

#include <map>
#include <utility>

#include "core/search/entry_display.h"
#include "core/text/shown_name.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

// The directory entry ENTRIES[INDEX] lies in, -1 for the root: a parent index
// that does not point at an earlier directory entry counts as the root, as
// the report's paths count it.
std::int64_t ParentOf(const std::vector<DirectoryEntry>& entries, std::size_t index) {
  const std::int32_t parent = entries[index].parent;
  const bool valid = parent >= 0 && static_cast<std::size_t>(parent) < index &&
                     entries[static_cast<std::size_t>(parent)].is_directory;
  return valid ? parent : -1;
}

}  // namespace

std::vector<std::uint32_t> RepeatNumbers(const std::vector<DirectoryEntry>& entries) {
  std::vector<std::uint32_t> numbers(entries.size());
  std::map<std::pair<std::int64_t, std::string>, std::uint32_t> met;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    numbers[i] = ++met[{ParentOf(entries, i), PathComponent(entries[i])}];
  }
  return numbers;
}

std::string UniquePathComponent(const DirectoryEntry& entry, std::uint32_t number) {
  std::string component = ShownPathComponent(PathComponent(entry));
  if (number > 1) component += "#" + std::to_string(number);
  return component;
}

std::vector<std::string> UniqueEntryPaths(const std::vector<DirectoryEntry>& entries) {
  const std::vector<std::uint32_t> numbers = RepeatNumbers(entries);
  std::vector<std::string> paths(entries.size());
  // Walk order puts a directory before what it holds: its path is made.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::int64_t parent = ParentOf(entries, i);
    const std::string component = UniquePathComponent(entries[i], numbers[i]);
    paths[i] = parent < 0 ? component : paths[static_cast<std::size_t>(parent)] + "/" + component;
  }
  return paths;
}

const std::string& EntryPaths::Of(std::size_t index) {
  if (paths_.empty()) paths_ = UniqueEntryPaths(entries_);
  return paths_[index];
}

std::uint32_t EntryPaths::NumberOf(std::size_t index) {
  if (numbers_.empty()) numbers_ = RepeatNumbers(entries_);
  return numbers_[index];
}

EntryLookup FindEntryByPath(const std::vector<DirectoryEntry>& entries, const std::string& typed) {
  std::string wanted = typed;
  while (!wanted.empty() && wanted[0] == '/') wanted.erase(0, 1);
  const std::vector<std::string> paths = UniqueEntryPaths(entries);
  EntryLookup lookup;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (paths[i] != wanted) continue;
    lookup.found = true;
    lookup.index = i;
    lookup.same_path_count = 1;
    return lookup;
  }
  const std::string upper = AsciiUpperCase(wanted);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (AsciiUpperCase(paths[i]) != upper) continue;
    if (lookup.same_path_count++ == 0) lookup.index = i;
  }
  lookup.found = lookup.same_path_count == 1;
  return lookup;
}

}  // namespace brenvik
