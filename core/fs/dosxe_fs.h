// DOS XE: 256-byte clusters (one sector of a 256-byte disk, two sectors of a
// 128-byte disk), directories as chains of clusters of five 49-byte entries,
// with sub-directories.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class DosXeFileSystem : public FileSystem {
 public:
  const char* Name() const override { return "DOS XE"; }

  // Sector 1 carries 'X', 3 boot sectors, the continuation address $0730, a
  // read command 'R' and the disk's sector length; the VTOC repeats sector 1's
  // cluster count; the main directory's cluster lies within the disk's clusters.
  bool Detect(Disk& disk) const override;

  // Depth first: every entry in use goes to the sink, a sub-directory's
  // entries right after the sub-directory's own entry.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
  VolumeFacts Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const override;
};

}  // namespace brenvik
