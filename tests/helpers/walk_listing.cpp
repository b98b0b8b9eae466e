#include "tests/helpers/walk_listing.h"

#include "core/search/entry_display.h"

namespace brenvik::testing {

WalkListing ListEntries(const FileSystem& file_system, Disk& disk, std::size_t stop_after) {
  WalkListing listing;
  std::vector<DirectoryEntry> entries;
  listing.result = file_system.Walk(disk, [&](const DirectoryEntry& entry) {
    entries.push_back(entry);
    return stop_after == 0 || entries.size() < stop_after;
  });
  const std::vector<ShownEntry> shown = ShowEntries(entries);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    listing.lines.push_back(shown[i].path + " " + shown[i].name +
                            (entries[i].is_directory ? " (dir)" : ""));
  }
  return listing;
}

}  // namespace brenvik::testing

namespace brenvik {

void PrintTo(WalkResult result, std::ostream* out) {
  switch (result) {
    case WalkResult::kComplete:
      *out << "kComplete";
      return;
    case WalkResult::kDamaged:
      *out << "kDamaged";
      return;
    case WalkResult::kRootUnreadable:
      *out << "kRootUnreadable";
      return;
    case WalkResult::kStopped:
      *out << "kStopped";
      return;
  }
  *out << "WalkResult(" << static_cast<int>(result) << ")";
}

}  // namespace brenvik
