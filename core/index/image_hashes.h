// The digests the index keeps of one image: each file's content as its file
// system reads it, and the disk's sector data whatever container or format
// held it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/fs/file_system.h"
#include "core/image/disk.h"
#include "core/index/content_hash.h"

namespace brenvik {

struct FileHash {
  bool present = false;     // false for a directory and a file whose chain broke
  ContentHash hash{};
  std::int64_t length = 0;  // bytes read
};

struct DiskHash {
  bool present = false;     // false when no disk was opened
  ContentHash hash{};
  std::int64_t bytes = 0;   // sector bytes the disk holds by its geometry
};

struct ImageHashes {
  std::vector<FileHash> files;  // one per entry, index by index
  DiskHash disk;
};

// Reads every file of ENTRIES (walked from DISK by FILE_SYSTEM) and hashes it.
std::vector<FileHash> HashFiles(Disk& disk, const FileSystem& file_system,
                                const std::vector<DirectoryEntry>& entries,
                                ContentHasher& hasher);

// Disks larger than this get no digest.
constexpr std::int64_t kMaxHashedDiskBytes = std::int64_t{64} << 20;
constexpr std::int64_t kMaxHashedSectors = std::int64_t{1} << 20;

// Hashes the disk's geometry and every sector; a sector the disk cannot give
// (a missing sector of a copy-protected original, a cut-off image) counts as
// missing, unlike a sector of zeros.
DiskHash HashDisk(Disk& disk, ContentHasher& hasher);

}  // namespace brenvik
