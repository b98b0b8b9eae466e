// The file systems the search reads, and which of them owns a disk.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

// The first file system whose structure the disk passes, or null when none
// fits (a boot-only disk, an unknown file system).
const FileSystem* DetectFileSystem(Disk& disk);

}  // namespace brenvik
