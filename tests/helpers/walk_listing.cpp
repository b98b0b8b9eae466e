#include "tests/helpers/walk_listing.h"

namespace brenvik::testing {

WalkListing ListEntries(const FileSystem& file_system, Disk& disk, std::size_t stop_after) {
  WalkListing listing;
  listing.result = file_system.Walk(disk, [&](const DirectoryEntry& entry) {
    listing.lines.push_back(entry.path + " " + entry.name + (entry.is_directory ? " (dir)" : ""));
    return stop_after == 0 || listing.lines.size() < stop_after;
  });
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
