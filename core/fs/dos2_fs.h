// The Atari DOS 2 family: DOS 1, 2.0S, 2.0D, 2.5 and MyDOS with sub-directories.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class Dos2FileSystem : public FileSystem {
 public:
  const char* Name() const override { return "DOS 2"; }
  // 128- or 256-byte sectors, room for the root directory (sectors 361-368),
  // and a root directory that looks like one: more entries that fit the disk
  // than entries no DOS 2 writes; an empty one only with a real table of
  // contents (sector 360).
  bool Detect(Disk& disk) const override;
  // The root directory at sector 361 and, depth first, every sub-directory.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
};

}  // namespace brenvik
