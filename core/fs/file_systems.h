// The file systems the search reads, and which of them owns a disk.
#pragma once

#include <vector>
#include <string>

#include "core/fs/file_system.h"

namespace brenvik {

// Every file system the search reads, in the order DetectFileSystem tries them.
std::vector<const FileSystem*> FileSystems();

// The first file system whose structure the disk passes, or null when none
// fits (a boot-only disk, an unknown file system).
const FileSystem* DetectFileSystem(Disk& disk);

// The file system whose Name() is NAME, or null when none is (a name kept
// by an older version of the program).
const FileSystem* FileSystemByName(const std::string& name);

}  // namespace brenvik
