// Atari DOS 3: one flat directory of 63 files in sectors 16 to 23, behind a
// signature entry that names the disk's cluster count.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class Dos3FileSystem : public FileSystem {
 public:
  const char* Name() const override { return "DOS 3"; }

  // 128-byte sectors, 720 or 1040 of them, and sector 16 opening with the
  // signature entry: 14 zero bytes, the cluster count (N - 24) / 8, then $A5.
  bool Detect(Disk& disk) const override;

  // Lists the files of the 8 directory sectors; there are no sub-directories.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
  VolumeFacts Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const override;
};

}  // namespace brenvik
