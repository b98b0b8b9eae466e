#include "core/fs/litedos_fs.h"

#include <cstring>
#include <string>

#include "core/fs/dos2_fs.h"
#include "core/image/byte_fields.h"

namespace brenvik {
namespace {

constexpr std::int64_t kVtocSector = 360;
constexpr std::size_t kVtocBytesUsed = 11;  // up to the first bitmap byte
constexpr std::size_t kEntryLength = 16;
constexpr std::int64_t kEntriesPerSector = 8;  // in the first 128 bytes, as on DOS 2
constexpr std::size_t kDirectoryBytes = kEntryLength * kEntriesPerSector;
constexpr std::size_t kNameOffset = 5;
constexpr std::size_t kNameLength = 11;
constexpr std::size_t kSectorCountOffset = 1;
constexpr std::size_t kFirstSectorOffset = 3;

constexpr unsigned char kEndOfDirectory = 0x00;
constexpr unsigned char kInUse = 0x40;
constexpr unsigned char kDeleted = 0x80;
constexpr unsigned char kDos2Format = 0x02;
constexpr unsigned char kLongLinks = 0x04;

// Variant A: byte 0 is $40 + (cluster size - 1), bytes 1-2 the total clusters,
// 3-4 the free clusters, 5-9 zero, and from byte 10 a bitmap of free clusters
// whose first bit (cluster 0, holding the boot sector) is never set.
constexpr unsigned char kVariantAMask = 0xC0;
constexpr unsigned char kVariantAValue = 0x40;
constexpr unsigned char kClusterSizeBits = 0x3F;
constexpr unsigned char kClusterZeroFree = 0x80;

// Variant B: byte 0 is $80 + (directory block - 1), the text at bytes 3-9.
constexpr unsigned char kVariantBFlag = 0x80;
constexpr unsigned char kBlockBits = 0x7F;
constexpr char kVariantBText[] = "LiteDOS";
constexpr std::size_t kVariantBTextOffset = 3;

// A 16-bit field, signed wide so that arithmetic on it cannot wrap.

// The directory block size the VTOC of DISK declares, or 0 when the disk
// has no LiteDOS VTOC or its directory block does not fit on the disk.
std::int64_t DirectoryBlock(Disk& disk) {
  const DiskGeometry& geometry = disk.geometry();
  if (geometry.sector_length != 128 && geometry.sector_length != 256) return 0;
  if (geometry.sector_count <= kVtocSector) return 0;

  unsigned char vtoc[kVtocBytesUsed];
  if (!disk.ReadSector(kVtocSector, vtoc, sizeof vtoc)) return 0;
  const unsigned char version = vtoc[0];

  std::int64_t block = 0;
  if ((version & kVariantAMask) == kVariantAValue) {
    for (std::size_t i = 5; i <= 9; ++i) {
      if (vtoc[i] != 0) return 0;
    }
    const std::int64_t cluster_sectors = (version & kClusterSizeBits) + 1;
    const std::int64_t total_clusters = LittleEndian16(vtoc + 1);
    const std::int64_t free_clusters = LittleEndian16(vtoc + 3);
    // The clusters must fit on the disk, with room for a part-filled last one.
    if (total_clusters == 0 || free_clusters > total_clusters ||
        total_clusters * cluster_sectors > geometry.sector_count + cluster_sectors) {
      return 0;
    }
    if ((vtoc[10] & kClusterZeroFree) != 0) return 0;
    block = 2 * cluster_sectors;
  } else if ((version & kVariantBFlag) != 0) {
    if (std::memcmp(vtoc + kVariantBTextOffset, kVariantBText, sizeof kVariantBText - 1) != 0) {
      return 0;
    }
    block = (version & kBlockBits) + 1;
  } else {
    return 0;
  }

  // A block of one sector would be the VTOC alone, with no room for entries.
  if (block < 2) return 0;
  const std::int64_t base = kVtocSector - kVtocSector % block;
  if (base + block - 1 > geometry.sector_count) return 0;
  return block;
}

// The sector that holds directory entry INDEX when the directory block is
// BLOCK sectors long: the block of that size aligned on a multiple of BLOCK
// that contains the VTOC, read from the sector after the VTOC onward and
// wrapping round to the block's start, the VTOC itself left out. Entries
// 0 .. 8 * (BLOCK - 1) - 1 exist.
std::int64_t DirectorySector(std::int64_t block, std::int64_t index) {
  const std::int64_t base = kVtocSector - kVtocSector % block;
  return base + (kVtocSector + 1 - base + index / kEntriesPerSector) % block;
}

}  // namespace

bool LiteDosFileSystem::Detect(Disk& disk) const { return DirectoryBlock(disk) != 0; }

WalkResult LiteDosFileSystem::Walk(Disk& disk, const EntrySink& sink) const {
  const std::int64_t block = DirectoryBlock(disk);
  if (block == 0) return WalkResult::kRootUnreadable;

  const std::int64_t entry_count = kEntriesPerSector * (block - 1);
  unsigned char sector[kDirectoryBytes];
  for (std::int64_t index = 0; index < entry_count; ++index) {
    const std::size_t slot = static_cast<std::size_t>(index % kEntriesPerSector);
    // Entries end with a zero flag byte, which an unreadable sector may hide:
    // nothing after it can be trusted.
    if (slot == 0 && !disk.ReadSector(DirectorySector(block, index), sector, sizeof sector)) {
      return index == 0 ? WalkResult::kRootUnreadable : WalkResult::kDamaged;
    }
    const unsigned char* entry = sector + slot * kEntryLength;
    const unsigned char flags = entry[0];
    if (flags == kEndOfDirectory) return WalkResult::kComplete;
    if ((flags & kInUse) == 0 || (flags & kDeleted) != 0) continue;
    DirectoryEntry listed;
    listed.raw_name.assign(reinterpret_cast<const char*>(entry + kNameOffset), kNameLength);
    listed.flags = flags;
    listed.size = LittleEndian16(entry + kSectorCountOffset);
    listed.size_unit = SizeUnit::kSectors;
    // First sector (bits 0-15), sector count (16-31), flag byte (32-39) and
    // the entry's index, which is its file number (40-55).
    listed.key = std::uint64_t{LittleEndian16(entry + kFirstSectorOffset)} |
                 std::uint64_t{listed.size} << 16 | std::uint64_t{flags} << 32 |
                 static_cast<std::uint64_t>(index) << 40;
    if (!sink(listed)) return WalkResult::kStopped;
  }
  return WalkResult::kComplete;
}

FileData LiteDosFileSystem::ReadFile(Disk& disk, const DirectoryEntry& entry) const {
  if (entry.is_directory) return FileData();
  LinkedFile file;
  file.first_sector = static_cast<std::int64_t>(entry.key & 0xFFFF);
  file.recorded_sectors = static_cast<std::uint32_t>(entry.key >> 16 & 0xFFFF);
  const auto flags = static_cast<std::uint8_t>(entry.key >> 32);
  file.long_links = (flags & kLongLinks) != 0;
  // The file number is the entry's index; the trailer has room for its low
  // six bits.
  file.file_number = static_cast<unsigned>(entry.key >> 40 & 0x3F);
  file.dos1_counts = (flags & kDos2Format) == 0;
  file.file_number_advisory = true;
  return ReadLinkedFile(disk, file);
}

VolumeFacts LiteDosFileSystem::Describe(Disk& disk, const std::vector<DirectoryEntry>&) const {
  // Only the first layout counts its clusters: total at bytes 1-2, free at 3-4.
  VolumeFacts facts;
  unsigned char vtoc[kVtocBytesUsed];
  if (DirectoryBlock(disk) == 0 || !disk.ReadSector(kVtocSector, vtoc, sizeof vtoc) ||
      (vtoc[0] & kVariantAMask) != kVariantAValue) {
    return facts;
  }
  const std::int64_t cluster_sectors = (vtoc[0] & kClusterSizeBits) + 1;
  const std::int64_t total = LittleEndian16(vtoc + 1);
  const std::int64_t free = LittleEndian16(vtoc + 3);
  facts.sector_counts = true;
  facts.free_sectors = free * cluster_sectors;
  facts.used_sectors = (total - free) * cluster_sectors;
  return facts;
}

}  // namespace brenvik
