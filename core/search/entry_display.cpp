#include "core/search/entry_display.h"

#include "core/fs/atari_names.h"

namespace brenvik {

bool HasParent(const std::vector<DirectoryEntry>& entries, std::size_t index) {
  const std::int32_t parent = entries[index].parent;
  return parent >= 0 && static_cast<std::size_t>(parent) < index &&
         entries[static_cast<std::size_t>(parent)].is_directory;
}

ShownEntryWalk::ShownEntryWalk(const std::vector<DirectoryEntry>& entries)
    : entries_(entries), inside_(entries.size()) {}

const std::string& ShownEntryWalk::Next(std::size_t index, std::string& name) {
  const DirectoryEntry& entry = entries_[index];
  name = AtariDisplayName(entry.raw_name, entry.is_directory);
  const std::string& path =
      HasParent(entries_, index) ? inside_[static_cast<std::size_t>(entry.parent)] : root_;
  // The path of the entries inside each directory, made once per directory.
  if (entry.is_directory) inside_[index] = ChildPath(path, name);
  return path;
}

std::vector<ShownEntry> ShowEntries(const std::vector<DirectoryEntry>& entries) {
  std::vector<ShownEntry> shown(entries.size());
  ShownEntryWalk walk(entries);
  for (std::size_t index = 0; index < entries.size(); ++index) {
    shown[index].path = walk.Next(index, shown[index].name);
  }
  return shown;
}

std::string PathComponent(const DirectoryEntry& entry) {
  std::string name = AtariDisplayName(entry.raw_name, false);
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

std::string AtariPath(const std::vector<DirectoryEntry>& entries, std::size_t index) {
  std::string path = PathComponent(entries[index]);
  std::size_t depth = 0;
  while (HasParent(entries, index) && depth++ <= kMaxEntriesPerImage) {
    index = static_cast<std::size_t>(entries[index].parent);
    path = PathComponent(entries[index]) + "/" + path;
  }
  return path;
}

}  // namespace brenvik
