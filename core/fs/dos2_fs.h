// The Atari DOS 2 family: DOS 1, 2.0S, 2.0D, 2.5 and MyDOS with sub-directories.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class Dos2FileSystem : public FileSystem {
 public:
  const char* Name() const override { return "DOS 2"; }
  // 128- or 256-byte sectors, and no SpartaDOS boot mark (byte 7 of sector 1
  // is $80 on SpartaDOS disks and on disks that borrow their boot loader).
  bool Detect(Disk& disk) const override;
  // The root directory at sector 361 and, depth first, every sub-directory.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
};

}  // namespace brenvik
