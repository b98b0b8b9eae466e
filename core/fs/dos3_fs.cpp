#include "core/fs/dos3_fs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/image/byte_fields.h"

namespace brenvik {
namespace {

constexpr std::size_t kSectorLength = 128;
constexpr std::int64_t kFirstDirectorySector = 16;
constexpr std::int64_t kDirectorySectors = 8;
constexpr std::size_t kEntryLength = 16;
constexpr std::size_t kEntriesPerSector = kSectorLength / kEntryLength;
constexpr std::size_t kNameOffset = 1;
constexpr std::size_t kNameLength = 11;
constexpr std::size_t kClustersUsedOffset = 12;
constexpr std::size_t kFirstClusterOffset = 13;
constexpr std::size_t kSizeOffset = 14;

// The signature entry: bytes 0-13 zero, byte 14 the cluster count, byte 15 $A5.
constexpr std::size_t kSignatureZeroBytes = 14;
constexpr std::size_t kSignatureClusterCount = 14;
constexpr std::size_t kSignatureMarkOffset = 15;
constexpr unsigned char kSignatureMark = 0xA5;

// Clusters of 8 sectors start after the boot sectors, the directory and the
// allocation table in sector 24.
constexpr std::int64_t kSectorsBeforeClusters = 24;
constexpr std::int64_t kSectorsPerCluster = 8;
constexpr std::int64_t kAllocationTableSector = 24;
constexpr auto kClusterBytes = static_cast<std::uint32_t>(kSectorsPerCluster * kSectorLength);

constexpr unsigned char kEndOfDirectory = 0x00;
constexpr unsigned char kFileExists = 0x40;
constexpr unsigned char kOpenForWrite = 0x01;

// A deleted entry keeps $80 (sometimes with $02) but loses $40; a file still
// open for writing was never finished.
bool IsListed(unsigned char status) {
  return (status & kFileExists) != 0 && (status & kOpenForWrite) == 0;
}

// The byte length of a file whose entry keeps SIZE_FIELD (the length's low 16
// bits) and CLUSTERS used: the one length with those low bits that needs
// exactly that many clusters, (clusters - 1) * 1024 < length <= clusters * 1024.
// An empty file still holds a cluster. False, with LENGTH the field alone,
// when no length fits.
bool FileLength(std::uint32_t size_field, unsigned clusters, std::uint32_t& length) {
  length = size_field;
  if (size_field == 0 && clusters <= 1) return true;
  for (std::uint32_t candidate = size_field; candidate <= clusters * kClusterBytes; candidate += 0x10000) {
    if (candidate + kClusterBytes > clusters * kClusterBytes) {
      length = candidate;
      return true;
    }
  }
  return false;
}

}  // namespace

bool Dos3FileSystem::Detect(Disk& disk) const {
  const DiskGeometry& geometry = disk.geometry();
  if (geometry.sector_length != static_cast<int>(kSectorLength)) return false;
  if (geometry.sector_count != 720 && geometry.sector_count != 1040) return false;

  unsigned char signature[kEntryLength];
  if (!disk.ReadSector(kFirstDirectorySector, signature, sizeof signature)) return false;
  for (std::size_t i = 0; i < kSignatureZeroBytes; ++i) {
    if (signature[i] != 0) return false;
  }
  const std::int64_t clusters =
      (geometry.sector_count - kSectorsBeforeClusters) / kSectorsPerCluster;
  return signature[kSignatureClusterCount] == clusters &&
         signature[kSignatureMarkOffset] == kSignatureMark;
}

WalkResult Dos3FileSystem::Walk(Disk& disk, const EntrySink& sink) const {
  unsigned char sector[kSectorLength];
  for (std::int64_t k = 0; k < kDirectorySectors; ++k) {
    // Entries end with a zero status byte, which an unreadable sector may
    // hide: nothing after it can be trusted.
    if (!disk.ReadSector(kFirstDirectorySector + k, sector, sizeof sector)) {
      return k == 0 ? WalkResult::kRootUnreadable : WalkResult::kDamaged;
    }
    const std::size_t first_slot = k == 0 ? 1 : 0;  // skip the signature entry
    for (std::size_t slot = first_slot; slot < kEntriesPerSector; ++slot) {
      const unsigned char* entry = sector + slot * kEntryLength;
      if (entry[0] == kEndOfDirectory) return WalkResult::kComplete;
      if (!IsListed(entry[0])) continue;
      DirectoryEntry listed;
      listed.raw_name.assign(reinterpret_cast<const char*>(entry + kNameOffset), kNameLength);
      listed.flags = entry[0];
      listed.size = entry[kClustersUsedOffset];
      listed.size_unit = SizeUnit::kBlocks;
      // Clusters used, first cluster and the low 16 bits of the byte size.
      listed.key = std::uint64_t{entry[kClustersUsedOffset]} |
                   std::uint64_t{entry[kFirstClusterOffset]} << 8 |
                   std::uint64_t{LittleEndian16(entry + kSizeOffset)} << 16;
      if (!sink(listed)) return WalkResult::kStopped;
    }
  }
  return WalkResult::kComplete;
}

FileData Dos3FileSystem::ReadFile(Disk& disk, const DirectoryEntry& entry) const {
  FileData data;
  if (entry.is_directory) return data;
  const auto clusters_used = static_cast<unsigned>(entry.key & 0xFF);
  const auto first_cluster = static_cast<unsigned>(entry.key >> 8 & 0xFF);
  const auto size_field = static_cast<std::uint32_t>(entry.key >> 16 & 0xFFFF);
  std::uint32_t length = 0;
  if (!FileLength(size_field, clusters_used, length)) data.damaged = true;
  if (length == 0) return data;

  const std::int64_t clusters =
      (disk.geometry().sector_count - kSectorsBeforeClusters) / kSectorsPerCluster;
  unsigned char table[kSectorLength];
  if (clusters <= 0 || !disk.ReadSector(kAllocationTableSector, table, sizeof table)) {
    data.damaged = true;
    return data;
  }
  // One table byte per cluster: at most 128 clusters.
  const auto cluster_limit = static_cast<unsigned>(std::min<std::int64_t>(clusters, kSectorLength));
  std::vector<bool> visited(cluster_limit);
  unsigned char sector[kSectorLength];
  unsigned cluster = first_cluster;
  while (data.bytes.size() < length) {
    if (cluster >= cluster_limit || visited[cluster]) {
      data.damaged = true;
      return data;
    }
    visited[cluster] = true;
    const std::int64_t first_sector = kSectorsBeforeClusters + 1 + kSectorsPerCluster * cluster;
    for (std::int64_t i = 0; i < kSectorsPerCluster && data.bytes.size() < length; ++i) {
      if (!disk.ReadSector(first_sector + i, sector, sizeof sector)) {
        data.damaged = true;
        return data;
      }
      const std::size_t piece = std::min<std::size_t>(kSectorLength, length - data.bytes.size());
      data.bytes.insert(data.bytes.end(), sector, sector + piece);
    }
    // $FD ends the chain; $FE (free), $FF (unusable) and numbers past the
    // last cluster end it too, as damage, if bytes are still missing.
    cluster = table[cluster];
  }
  return data;
}

VolumeFacts Dos3FileSystem::Describe(Disk& disk, const std::vector<DirectoryEntry>&) const {
  // The allocation table counts clusters: $FE marks a free one, $FF one that
  // cannot be used; every other value belongs to a file.
  VolumeFacts facts;
  const std::int64_t clusters = std::min<std::int64_t>(
      (disk.geometry().sector_count - kSectorsBeforeClusters) / kSectorsPerCluster,
      static_cast<std::int64_t>(kSectorLength));
  unsigned char table[kSectorLength];
  if (clusters <= 0 || !disk.ReadSector(kAllocationTableSector, table, sizeof table)) return facts;
  std::int64_t free = 0;
  std::int64_t used = 0;
  for (std::int64_t c = 0; c < clusters; ++c) {
    if (table[c] == 0xFE) {
      ++free;
    } else if (table[c] != 0xFF) {
      ++used;
    }
  }
  facts.sector_counts = true;
  facts.free_sectors = free * kSectorsPerCluster;
  facts.used_sectors = used * kSectorsPerCluster;
  return facts;
}

}  // namespace brenvik
