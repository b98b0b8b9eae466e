// The shown forms of an image's entries: the name and in-image path that hit
// lines print, and the "/"-separated path that the command-line tools take.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/fs/file_system.h"

namespace brenvik {

// An entry as a hit line shows it: PATH is " DIR1> DIR2>" (every level a blank
// and the directory's shown name, cut to kInImagePathLimit characters), empty
// in the root; NAME is AtariDisplayName of the entry.
struct ShownEntry {
  std::string path;
  std::string name;
};

// The shown forms of ENTRIES (one image's walk, in walk order), index by index.
// A parent index that does not point at an earlier directory entry counts as
// the root.
std::vector<ShownEntry> ShowEntries(const std::vector<DirectoryEntry>& entries);

// The same forms one entry at a time, in walk order, without a copy of the
// path for each entry: a search compares every entry's name and needs the
// path only of those that match.
class ShownEntryWalk {
 public:
  // ENTRIES must outlive the walk.
  explicit ShownEntryWalk(const std::vector<DirectoryEntry>& entries);
  // Entry INDEX, asked for 0, 1, 2 ... in turn: its shown name goes to NAME;
  // returns its path, valid while the walk lasts.
  const std::string& Next(std::size_t index, std::string& name);

 private:
  const std::vector<DirectoryEntry>& entries_;
  std::vector<std::string> inside_;  // per directory, the path of what lies in it
  const std::string root_;           // the path of the root's entries: empty
};

// The name of ENTRY in a "/"-separated path: its 8+3 name as "NAME.EXT" (or
// "NAME" without extension, for a directory too), bit 7 cleared, blanks and
// control bytes kept out as AtariDisplayName does.
std::string PathComponent(const DirectoryEntry& entry);

// True when entry INDEX of ENTRIES lies in a directory: its parent index
// points at an earlier directory entry (else it counts as in the root).
bool HasParent(const std::vector<DirectoryEntry>& entries, std::size_t index);

// "DIR/SUB/NAME.EXT" for entry INDEX of ENTRIES, following the parents.
std::string AtariPath(const std::vector<DirectoryEntry>& entries, std::size_t index);

}  // namespace brenvik
