// The SpartaDOS file system as SpartaDOS 1.1, 2.x, 3.x, BW-DOS and SpartaDOS X
// write it: a table in sector 1, and directories that are files of 23-byte
// entries reached through chains of sector maps.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class SpartaFileSystem : public FileSystem {
 public:
  const char* Name() const override { return "SpartaDOS"; }

  // Checks the sector-1 table (jump byte, sector size code, bitmap size and
  // place, root map), the root directory's header, and that every entry the
  // root lists has a plausible name and map: boot disks that only borrow the
  // SpartaDOS boot loader fail here.
  bool Detect(Disk& disk) const override;

  // Lists the tree depth first: each entry as it comes, a sub-directory's
  // entries right after the sub-directory's own entry.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
  VolumeFacts Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const override;
  bool KeepsTimeOfDay() const override { return true; }
};

}  // namespace brenvik
