#include "core/fs/dos2_chains.h"

#include <algorithm>
#include <memory>

#include "core/fs/dos2_fs.h"

namespace brenvik {
namespace {

// A data sector ends in the link (two bytes) and the count of data bytes.
constexpr std::size_t kTrailerLength = 3;
constexpr std::uint8_t kLastSectorMark = 0x80;

// The table of contents and the root directory: never part of a file.
constexpr std::int64_t kTableOfContentsSector = 360;
constexpr std::int64_t kLastRootDirectorySector = 368;

// Sub-directories of MyDOS take eight sectors, as the root does; a larger
// count in a damaged entry claims no more than that.
constexpr std::int64_t kDirectorySectors = 8;

// How many chains claim each sector of a disk (0, 1, or 2 for two or more).
class ChainClaims : public Disk::Memo {
 public:
  explicit ChainClaims(std::int64_t sector_count)
      : claims_(static_cast<std::size_t>(sector_count) + 1, 0) {}
  void Claim(std::int64_t n) {
    std::uint8_t& claim = claims_[static_cast<std::size_t>(n)];
    if (claim < 2) ++claim;
  }
  bool Claimed(std::int64_t n) const { return claims_[static_cast<std::size_t>(n)] != 0; }
  bool ClaimedOnce(std::int64_t n) const { return claims_[static_cast<std::size_t>(n)] == 1; }

 private:
  std::vector<std::uint8_t> claims_;
};

// Claims the sectors of one file's chain, followed as its reader follows it:
// with its own file number, or, when its first sector carries 0, as a chain
// of file number 0. A chain that runs into a sector claimed before stops
// there, having claimed it a second time: every sector is followed once, so
// the whole disk costs no more than its sector count.
void ClaimChain(Disk& disk, const LinkedFile& file, ChainClaims& claims) {
  if (file.first_sector == 0) return;
  bool numbered = true;
  bool first = true;
  FollowChain(disk, file.first_sector, file.long_links, [&](const ChainSector& sector) {
    if (!file.long_links) {
      if (first) numbered = sector.file_number != 0 || file.file_number == 0;
      const unsigned expected = numbered ? file.file_number : 0;
      if (sector.file_number != expected) return false;
    }
    first = false;
    const bool before = claims.Claimed(sector.number);
    claims.Claim(sector.number);
    return !before;
  });
}

// The claims of every chain and sub-directory of DISK, worked out at the
// first question and kept with the disk.
const ChainClaims& ClaimsOf(Disk& disk, const FileSystem& dos2) {
  if (auto* known = dynamic_cast<ChainClaims*>(disk.memo())) return *known;
  const std::int64_t sector_count = std::min<std::int64_t>(disk.geometry().sector_count, 0xFFFF);
  auto claims = std::make_unique<ChainClaims>(sector_count);
  std::vector<DirectoryEntry> entries;
  dos2.Walk(disk, [&](const DirectoryEntry& entry) {
    if (entries.size() >= kMaxEntriesPerImage) return false;
    entries.push_back(entry);
    return true;
  });
  for (const DirectoryEntry& entry : entries) {
    const LinkedFile file = Dos2LinkedFile(entry);
    if (!entry.is_directory) {
      ClaimChain(disk, file, *claims);
      continue;
    }
    const std::int64_t last = std::min<std::int64_t>(
        {file.first_sector + std::min<std::int64_t>(file.recorded_sectors, kDirectorySectors) - 1,
         sector_count});
    for (std::int64_t n = std::max<std::int64_t>(file.first_sector, 1); n <= last; ++n) {
      claims->Claim(n);
    }
  }
  ChainClaims& kept = *claims;
  disk.set_memo(std::move(claims));
  return kept;
}

// The sectors the table of contents marks used. Sector 360 holds a bit per
// sector from sector 0 on, from byte 10, most significant bit first, set for
// a free sector. DOS 2.5 keeps sectors 720 to 1023 of its 1040-sector disks
// in sector 1024 instead, whose bitmap begins at sector 48.
class UsedSectors {
 public:
  explicit UsedSectors(Disk& disk) {
    const DiskGeometry& geometry = disk.geometry();
    if (!disk.ReadSector(kTableOfContentsSector, main_)) main_.clear();
    constexpr unsigned char kDos25Code = 2;
    if (geometry.sector_length == 128 && geometry.sector_count >= kUpperTableSector &&
        !main_.empty() && main_[0] == kDos25Code && !disk.ReadSector(kUpperTableSector, upper_)) {
      upper_.clear();
    }
  }

  bool MarkedUsed(std::int64_t n) const {
    if (!upper_.empty() && n >= kFirstUpperSector) return BitClear(upper_, n - kUpperBitmapBase, 0);
    return BitClear(main_, n, kMainBitmapOffset);
  }

 private:
  static constexpr std::int64_t kUpperTableSector = 1024;
  static constexpr std::int64_t kFirstUpperSector = 720;
  static constexpr std::int64_t kUpperBitmapBase = 48;
  static constexpr std::int64_t kMainBitmapOffset = 10;

  // False where the bitmap holds no bit for BIT: such a sector is not known used.
  static bool BitClear(const std::vector<unsigned char>& table, std::int64_t bit,
                       std::int64_t offset) {
    const std::int64_t at = offset + bit / 8;
    if (bit < 0 || at >= static_cast<std::int64_t>(table.size())) return false;
    return (table[static_cast<std::size_t>(at)] & (0x80 >> (bit % 8))) == 0;
  }

  std::vector<unsigned char> main_;
  std::vector<unsigned char> upper_;
};

}  // namespace

ChainEnd FollowChain(Disk& disk, std::int64_t first, bool long_links,
                     const std::function<bool(const ChainSector&)>& visit) {
  const std::int64_t sector_count = disk.geometry().sector_count;
  const auto sector_length = static_cast<std::size_t>(disk.geometry().sector_length);
  const std::size_t room = sector_length - kTrailerLength;
  // Links are at most 16 bits wide: a set of that size holds every sector a
  // chain can reach.
  std::vector<bool> visited(static_cast<std::size_t>(std::min<std::int64_t>(sector_count, 0xFFFF)) + 1);
  std::vector<unsigned char> bytes;
  ChainSector sector;
  sector.bytes = &bytes;
  std::int64_t next = first;
  while (next != 0) {
    // The short boot sectors of a double-density disk hold 128 bytes, not a
    // whole data sector with its trailer.
    if (next < 1 || next > sector_count || visited[static_cast<std::size_t>(next)] ||
        !disk.ReadSector(next, bytes) || bytes.size() != sector_length) {
      return ChainEnd::kBroken;
    }
    visited[static_cast<std::size_t>(next)] = true;
    const unsigned char link_high = bytes[room];
    const unsigned char link_low = bytes[room + 1];
    sector.number = next;
    sector.file_number = long_links ? 0 : static_cast<unsigned>(link_high >> 2);
    sector.link = long_links ? (link_high << 8 | link_low) : ((link_high & 0x03) << 8 | link_low);
    sector.count_byte = bytes[room + 2];
    if (!visit(sector)) return ChainEnd::kStopped;
    next = sector.link;
  }
  return ChainEnd::kLastSector;
}

std::size_t DataBytesOfSector(unsigned char count_byte, bool dos1_counts, std::size_t room) {
  // DOS 2 keeps the plain count (at most 125 on single density, so bit 7 is
  // never set there).
  if (!dos1_counts) return count_byte;
  return (count_byte & kLastSectorMark) != 0 ? (count_byte & 0x7Fu) : room;
}

bool LacksDos1LastSectorMark(Disk& disk, const LinkedFile& file) {
  if (file.first_sector == 0) return false;
  bool marked = false;
  const ChainEnd end = FollowChain(disk, file.first_sector, file.long_links, [&](const ChainSector& sector) {
    if (!file.long_links && sector.file_number != file.file_number && !file.file_number_advisory) {
      return false;
    }
    marked = (sector.count_byte & kLastSectorMark) != 0;
    return !marked;
  });
  return end == ChainEnd::kLastSector && !marked;
}

bool IsUnnumberedIntactChain(Disk& disk, const LinkedFile& file, const FileSystem& dos2) {
  if (file.long_links || file.first_sector == 0 || file.recorded_sectors == 0) return false;
  const std::size_t room = static_cast<std::size_t>(disk.geometry().sector_length) - kTrailerLength;
  const UsedSectors used(disk);
  std::vector<std::int64_t> sectors;
  bool intact = true;
  const ChainEnd end = FollowChain(disk, file.first_sector, false, [&](const ChainSector& sector) {
    const std::size_t count = DataBytesOfSector(sector.count_byte, file.dos1_counts, room);
    const bool full_or_last = sector.link != 0 ? count == room : count >= 1 && count <= room;
    intact = sector.file_number == 0 && full_or_last && sectors.size() < file.recorded_sectors &&
             (sector.number < kTableOfContentsSector || sector.number > kLastRootDirectorySector) &&
             used.MarkedUsed(sector.number);
    sectors.push_back(sector.number);
    return intact;
  });
  if (!intact || end != ChainEnd::kLastSector || sectors.size() != file.recorded_sectors) {
    return false;
  }
  // Only now, for a chain sound in itself, the chains of the whole disk.
  const ChainClaims& claims = ClaimsOf(disk, dos2);
  return std::all_of(sectors.begin(), sectors.end(),
                     [&](std::int64_t n) { return claims.ClaimedOnce(n); });
}

}  // namespace brenvik
