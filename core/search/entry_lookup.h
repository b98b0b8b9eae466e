// Finding an entry of an image by the path a user types, as brenvik-ls shows
// it: the one lookup that every tool and window uses.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/fs/file_system.h"

namespace brenvik {

struct EntryLookup {
  bool found = false;
  std::size_t index = 0;           // the entry, when found
  std::size_t same_path_count = 0;  // entries sharing the path found (1 when unique)
};

// The entry of ENTRIES whose path is TYPED ("DIR/NAME.EXT", a leading "/"
// allowed).
EntryLookup FindEntryByPath(const std::vector<DirectoryEntry>& entries, const std::string& typed);

}  // namespace brenvik
