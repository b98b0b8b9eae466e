#include "core/search/entry_display.h"

#include "core/fs/atari_names.h"

namespace brenvik {
namespace {

bool HasParent(const std::vector<DirectoryEntry>& entries, std::size_t index) {
  const std::int32_t parent = entries[index].parent;
  return parent >= 0 && static_cast<std::size_t>(parent) < index &&
         entries[static_cast<std::size_t>(parent)].is_directory;
}

}  // namespace

std::vector<ShownEntry> ShowEntries(const std::vector<DirectoryEntry>& entries) {
  std::vector<ShownEntry> shown(entries.size());
  // The path of the entries inside each directory, made once per directory.
  std::vector<std::string> inside(entries.size());
  for (std::size_t index = 0; index < entries.size(); ++index) {
    const DirectoryEntry& entry = entries[index];
    shown[index].name = AtariDisplayName(entry.raw_name, entry.is_directory);
    if (HasParent(entries, index)) {
      shown[index].path = inside[static_cast<std::size_t>(entry.parent)];
    }
    if (entry.is_directory) inside[index] = ChildPath(shown[index].path, shown[index].name);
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
