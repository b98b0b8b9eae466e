// LiteDOS: DOS 2 style directory entries in a block of sectors around the
// VTOC (sector 360) whose size the VTOC gives; no sub-directories.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class LiteDosFileSystem : public FileSystem {
 public:
  const char* Name() const override { return "LiteDOS"; }

  // Sectors of at most 256 bytes, at least 361 of them, a VTOC of either
  // LiteDOS layout (byte 0 $40-$7F with the cluster size and plausible
  // cluster counts, or byte 0 $80-$FF with the text "LiteDOS" at bytes 3-9)
  // and a directory block that lies inside the disk.
  bool Detect(Disk& disk) const override;

  // Lists the entries in use, in directory order, up to the first empty entry.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
  VolumeFacts Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const override;
};

}  // namespace brenvik
