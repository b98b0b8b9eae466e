#include "core/search/entry_lookup.h"

#include <algorithm>
#include <tuple>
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
  // The entries sorted by directory and name, those alike in walk order:
  // each run of alike ones is numbered 1, 2, ... (no map node per entry,
  // which took most of the time of a hit list's rows).
  struct Key {
    std::int64_t parent;
    std::string component;
  };
  std::vector<Key> keys(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    keys[i] = {ParentOf(entries, i), PathComponent(entries[i])};
  }
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  const auto before = [&keys](std::uint32_t a, std::uint32_t b) {
    return std::tie(keys[a].parent, keys[a].component) < std::tie(keys[b].parent, keys[b].component);
  };
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<std::uint32_t> numbers(entries.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const bool same_as_last = k > 0 && !before(order[k - 1], order[k]);
    numbers[order[k]] = same_as_last ? numbers[order[k - 1]] + 1 : 1;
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
