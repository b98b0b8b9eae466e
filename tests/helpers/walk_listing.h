// Runs a file system's walk and keeps what it delivered, for the tests.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "core/fs/file_system.h"

namespace brenvik::testing {

struct WalkListing {
  WalkResult result = WalkResult::kComplete;
  // One line per entry in walk order, as a hit line shows it after the image
  // name: "PATH NAME" (" A.COM", " DIR1> B.TXT"), with " (dir)" appended for
  // an entry the walk marks as a directory.
  std::vector<std::string> lines;
};

// Walks DISK with FILE_SYSTEM; with STOP_AFTER > 0 the sink asks to stop once
// it has that many entries.
WalkListing ListEntries(const FileSystem& file_system, Disk& disk, std::size_t stop_after = 0);

}  // namespace brenvik::testing

namespace brenvik {

// Lets GoogleTest print walk results by name.
void PrintTo(WalkResult result, std::ostream* out);

}  // namespace brenvik
