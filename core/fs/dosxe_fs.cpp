#include "core/fs/dosxe_fs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/image/byte_fields.h"

namespace brenvik {
namespace {

constexpr std::size_t kClusterLength = 256;
constexpr std::int64_t kVtocCluster = 4;
// Clusters 0-3 hold the boot sectors; the VTOC starts at cluster 4, so the
// main directory starts at 5 or later.
constexpr std::int64_t kFirstClusterAfterBoot = 4;
constexpr std::int64_t kFirstDirectoryCluster = 5;

// Sector 1.
constexpr std::size_t kBootBytesUsed = 48;
constexpr unsigned char kSignature = 'X';
constexpr std::size_t kBootSectorCountOffset = 1;
constexpr unsigned char kBootSectorCount = 3;
constexpr std::size_t kContinuationOffset = 7;
constexpr std::int64_t kContinuationAddress = 0x0730;
constexpr std::size_t kFormatDateOffset = 14;
constexpr std::size_t kClusterLimitOffset = 24;  // total clusters + 1
constexpr std::size_t kRootClusterOffset = 29;
constexpr std::size_t kReadCommandOffset = 34;
constexpr unsigned char kReadCommand = 'R';
constexpr unsigned char kFastCommandBit = 0x80;
constexpr std::size_t kSectorLengthOffset = 46;  // big-endian

// The VTOC repeats the cluster limit at bytes 2-3 and counts the free
// clusters at 4-5.
constexpr std::size_t kVtocClusterLimitOffset = 2;
constexpr std::size_t kVtocFreeOffset = 4;

// Directory clusters.
constexpr std::size_t kEntryLength = 49;
constexpr std::size_t kEntriesPerCluster = 5;
constexpr std::size_t kNextClusterOffset = 248;
constexpr std::size_t kNameOffset = 1;
constexpr std::size_t kNameLength = 11;
constexpr std::size_t kFullClustersOffset = 12;
constexpr std::size_t kLastClusterBytesOffset = 14;
constexpr std::size_t kFirstMapOffset = 19;  // a sub-directory's first cluster
constexpr std::size_t kModifiedDateOffset = 45;
constexpr std::uint32_t kDataBytesPerCluster = 250;

// A file's map: twelve map clusters, each naming up to 125 data clusters.
constexpr std::size_t kMapsPerFile = 12;
constexpr std::size_t kClustersPerMap = 125;

constexpr unsigned char kEndOfDirectory = 0x00;
constexpr unsigned char kInUse = 0x40;
constexpr unsigned char kDeleted = 0x80;
constexpr unsigned char kDirectory = 0x01;

// Sectors one cluster spans.
std::int64_t SectorsPerCluster(const DiskGeometry& geometry) {
  return static_cast<std::int64_t>(kClusterLength) / geometry.sector_length;
}

// One past the highest cluster the disk's geometry holds in full.
std::int64_t ClustersOnDisk(const DiskGeometry& geometry) {
  return (geometry.sector_count + 1) / SectorsPerCluster(geometry);
}

// Reads cluster C of a disk with 128- or 256-byte sectors into OUT.
bool ReadCluster(Disk& disk, std::int64_t c, unsigned char* out) {
  const std::int64_t sectors = SectorsPerCluster(disk.geometry());
  const std::size_t sector_length = kClusterLength / static_cast<std::size_t>(sectors);
  for (std::int64_t i = 0; i < sectors; ++i) {
    if (!disk.ReadSector(c * sectors + i, out + static_cast<std::size_t>(i) * sector_length,
                         sector_length)) {
      return false;
    }
  }
  return true;
}

struct Layout {
  std::int64_t cluster_limit = 0;  // cluster numbers lie below this
  std::int64_t root_cluster = 0;
};

// The layout sector 1 and the VTOC of DISK describe; none when the disk is not
// DOS XE.
std::optional<Layout> ReadLayout(Disk& disk) {
  const DiskGeometry& geometry = disk.geometry();
  if (geometry.sector_length != 128 && geometry.sector_length != 256) return std::nullopt;

  unsigned char boot[kBootBytesUsed];
  if (!disk.ReadSector(1, boot, sizeof boot)) return std::nullopt;
  if (boot[0] != kSignature || boot[kBootSectorCountOffset] != kBootSectorCount ||
      LittleEndian16(boot + kContinuationOffset) != kContinuationAddress ||
      (boot[kReadCommandOffset] & ~kFastCommandBit) != kReadCommand ||
      BigEndian16(boot + kSectorLengthOffset) != static_cast<std::uint32_t>(geometry.sector_length)) {
    return std::nullopt;
  }

  unsigned char vtoc[kVtocClusterLimitOffset + 2];
  if (!disk.ReadSector(kVtocCluster * SectorsPerCluster(geometry), vtoc, sizeof vtoc)) {
    return std::nullopt;
  }
  const std::int64_t cluster_limit = LittleEndian16(boot + kClusterLimitOffset);
  if (LittleEndian16(vtoc + kVtocClusterLimitOffset) != cluster_limit) return std::nullopt;

  const std::int64_t root_cluster = boot[kRootClusterOffset];
  if (root_cluster < kFirstDirectoryCluster || root_cluster >= cluster_limit) return std::nullopt;

  Layout layout;
  // Clusters past the disk's last sector cannot be read, whatever the header counts.
  layout.cluster_limit = std::min(cluster_limit, ClustersOnDisk(geometry));
  layout.root_cluster = root_cluster;
  return layout;
}

// A date as DOS XE packs it in two bytes: year << 1 | month >> 3, then
// (month & 7) << 5 | day. Zero bytes mean no date.
EntryDate EntryDateAt(const unsigned char* bytes) {
  EntryDate date;
  if (bytes[0] == 0 && bytes[1] == 0) return date;
  date.present = true;
  date.year = static_cast<std::uint8_t>(bytes[0] >> 1);
  date.month = static_cast<std::uint8_t>((bytes[0] & 1) << 3 | bytes[1] >> 5);
  date.day = static_cast<std::uint8_t>(bytes[1] & 0x1F);
  return date;
}

// Reads the clusters of one file, each at most once, so that a map that
// names a cluster twice or points back at itself ends there.
class ClusterReader {
 public:
  ClusterReader(Disk& disk, std::int64_t cluster_limit)
      : disk_(disk),
        cluster_limit_(cluster_limit),
        visited_(static_cast<std::size_t>(std::max<std::int64_t>(cluster_limit, 0)), false) {}

  // Reads cluster C into OUT; false for a number outside the disk's clusters
  // (0 among them), a cluster read before, or one that cannot be read.
  bool ReadOnce(std::int64_t c, unsigned char* out) {
    if (c < kFirstClusterAfterBoot || c >= cluster_limit_ || visited_[static_cast<std::size_t>(c)]) {
      return false;
    }
    visited_[static_cast<std::size_t>(c)] = true;
    return ReadCluster(disk_, c, out);
  }

 private:
  Disk& disk_;
  std::int64_t cluster_limit_;
  std::vector<bool> visited_;
};

// One walk over the directory tree of one disk.
class TreeWalk {
 public:
  TreeWalk(Disk& disk, const EntrySink& sink, std::int64_t cluster_limit)
      : disk_(disk),
        sink_(sink),
        cluster_limit_(cluster_limit),
        visited_(static_cast<std::size_t>(std::max<std::int64_t>(cluster_limit, 0)), false),
        sectors_left_(disk.geometry().sector_count) {}

  // Lists the directory whose chain starts at cluster FIRST and, depth first,
  // the sub-directories in it. False when the walk has to end at once (the
  // sink asked to stop, or the entry limit was reached).
  bool ListDirectory(std::int64_t first, std::int32_t parent, int depth);

  bool damaged() const { return damaged_; }
  bool stopped() const { return stopped_; }
  bool read_any_cluster() const { return clusters_read_ > 0; }

 private:
  // Reads directory cluster C into OUT after checking its number, whether some
  // directory already used it, and the read budget; false marks the image damaged.
  bool ReadDirectoryCluster(std::int64_t c, unsigned char* out);

  Disk& disk_;
  const EntrySink& sink_;
  std::int64_t cluster_limit_;
  // Directory clusters read so far, over the whole tree: a chain that loops
  // or a sub-directory that points back at an ancestor ends there.
  std::vector<bool> visited_;
  std::int64_t sectors_left_;
  std::int64_t clusters_read_ = 0;
  std::size_t entries_listed_ = 0;
  bool damaged_ = false;
  bool stopped_ = false;
};

bool TreeWalk::ReadDirectoryCluster(std::int64_t c, unsigned char* out) {
  const std::int64_t sectors = SectorsPerCluster(disk_.geometry());
  if (c < kFirstClusterAfterBoot || c >= cluster_limit_ || visited_[static_cast<std::size_t>(c)] ||
      sectors_left_ < sectors) {
    damaged_ = true;
    return false;
  }
  visited_[static_cast<std::size_t>(c)] = true;
  sectors_left_ -= sectors;
  if (!ReadCluster(disk_, c, out)) {
    damaged_ = true;
    return false;
  }
  ++clusters_read_;
  return true;
}

bool TreeWalk::ListDirectory(std::int64_t first, std::int32_t parent, int depth) {
  unsigned char cluster[kClusterLength];
  std::int64_t c = first;
  do {
    if (!ReadDirectoryCluster(c, cluster)) return true;  // the rest of this directory is lost
    for (std::size_t slot = 0; slot < kEntriesPerCluster; ++slot) {
      const unsigned char* entry = cluster + slot * kEntryLength;
      const unsigned char status = entry[0];
      if (status == kEndOfDirectory) return true;
      if ((status & kInUse) == 0 || (status & kDeleted) != 0) continue;

      if (entries_listed_ >= kMaxEntriesPerImage) {
        damaged_ = true;
        return false;
      }
      const auto index = static_cast<std::int32_t>(entries_listed_++);
      DirectoryEntry listed;
      listed.raw_name.assign(reinterpret_cast<const char*>(entry + kNameOffset), kNameLength);
      listed.is_directory = (status & kDirectory) != 0;
      listed.parent = parent;
      listed.flags = status;
      listed.size = LittleEndian16(entry + kFullClustersOffset) *
                        kDataBytesPerCluster +
                    entry[kLastClusterBytesOffset];
      listed.size_unit = SizeUnit::kBytes;
      listed.date = EntryDateAt(entry + kModifiedDateOffset);
      // The entry's place, its directory cluster (bits 0-15) and slot
      // (16-23), where ReadFile finds the map clusters again, and the
      // cluster limit (24-39).
      listed.key = static_cast<std::uint64_t>(c) | std::uint64_t{slot} << 16 |
                   static_cast<std::uint64_t>(cluster_limit_) << 24;
      if (!sink_(listed)) {
        stopped_ = true;
        return false;
      }
      if (listed.is_directory && depth < kMaxDepth &&
          !ListDirectory(LittleEndian16(entry + kFirstMapOffset), index, depth + 1)) {
        return false;
      }
    }
    c = LittleEndian16(cluster + kNextClusterOffset);
  } while (c != 0);
  return true;
}

}  // namespace

bool DosXeFileSystem::Detect(Disk& disk) const { return ReadLayout(disk).has_value(); }

WalkResult DosXeFileSystem::Walk(Disk& disk, const EntrySink& sink) const {
  const std::optional<Layout> layout = ReadLayout(disk);
  if (!layout) return WalkResult::kRootUnreadable;

  TreeWalk walk(disk, sink, layout->cluster_limit);
  walk.ListDirectory(layout->root_cluster, -1, 0);
  if (walk.stopped()) return WalkResult::kStopped;
  if (!walk.read_any_cluster()) return WalkResult::kRootUnreadable;
  return walk.damaged() ? WalkResult::kDamaged : WalkResult::kComplete;
}

FileData DosXeFileSystem::ReadFile(Disk& disk, const DirectoryEntry& entry) const {
  FileData data;
  if (entry.is_directory) return data;
  const auto directory_cluster = static_cast<std::int64_t>(entry.key & 0xFFFF);
  const auto slot = static_cast<std::size_t>(entry.key >> 16 & 0xFF);
  const std::int64_t cluster_limit = std::min(static_cast<std::int64_t>(entry.key >> 24 & 0xFFFF),
                                              ClustersOnDisk(disk.geometry()));
  if (slot >= kEntriesPerCluster) {
    data.damaged = true;
    return data;
  }
  ClusterReader clusters(disk, cluster_limit);
  unsigned char directory[kClusterLength];
  if (!clusters.ReadOnce(directory_cluster, directory)) {
    data.damaged = true;
    return data;
  }
  const unsigned char* listed = directory + slot * kEntryLength;
  const std::uint32_t length =
      static_cast<std::uint32_t>(LittleEndian16(listed + kFullClustersOffset)) * kDataBytesPerCluster +
      listed[kLastClusterBytesOffset];

  unsigned char map[kClusterLength];
  unsigned char cluster[kClusterLength];
  for (std::size_t m = 0; m < kMapsPerFile && data.bytes.size() < length; ++m) {
    // An unused map slot (0) where bytes are still missing ends the file early.
    if (!clusters.ReadOnce(LittleEndian16(listed + kFirstMapOffset + 2 * m), map)) {
      data.damaged = true;
      return data;
    }
    for (std::size_t i = 0; i < kClustersPerMap && data.bytes.size() < length; ++i) {
      // A 0 entry ends the map's list, here with bytes still missing.
      if (!clusters.ReadOnce(LittleEndian16(map + 2 * i), cluster)) {
        data.damaged = true;
        return data;
      }
      const std::size_t piece = std::min<std::size_t>(kDataBytesPerCluster, length - data.bytes.size());
      data.bytes.insert(data.bytes.end(), cluster, cluster + piece);
    }
  }
  data.damaged = data.bytes.size() < length;
  return data;
}

VolumeFacts DosXeFileSystem::Describe(Disk& disk, const std::vector<DirectoryEntry>&) const {
  VolumeFacts facts;
  const DiskGeometry& geometry = disk.geometry();
  unsigned char boot[kBootBytesUsed];
  unsigned char vtoc[kVtocFreeOffset + 2];
  if (!ReadLayout(disk) || !disk.ReadSector(1, boot, sizeof boot) ||
      !disk.ReadSector(kVtocCluster * SectorsPerCluster(geometry), vtoc, sizeof vtoc)) {
    return facts;
  }
  // The day the disk was formatted, packed as the entries' dates are.
  facts.volume_date = EntryDateAt(boot + kFormatDateOffset);
  // Clusters are numbered from 1 up to one below the limit.
  const std::int64_t clusters = LittleEndian16(vtoc + kVtocClusterLimitOffset) - 1;
  const std::int64_t free = LittleEndian16(vtoc + kVtocFreeOffset);
  if (clusters > 0 && free <= clusters) {
    facts.sector_counts = true;
    facts.free_sectors = free * SectorsPerCluster(geometry);
    facts.used_sectors = (clusters - free) * SectorsPerCluster(geometry);
  }
  return facts;
}

}  // namespace brenvik
