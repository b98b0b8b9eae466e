#include "core/fs/dos2_chains.h"

#include <algorithm>
#include <memory>

#include "core/fs/dos2_fs.h"

namespace brenvik {
namespace {

// A data sector ends in the link (two bytes) and the count of data bytes.
constexpr std::size_t kTrailerLength = 3;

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
// there, having claimed it a second time: every sector is read once, so the
// whole disk costs no more than its sector count.
void ClaimChain(Disk& disk, const LinkedFile& file, ChainClaims& claims) {
  if (file.first_sector == 0) return;
  // A sector claimed before is claimed again without being read, and the
  // chain stops there.
  const auto claimed_before = [&](std::int64_t n) {
    if (n < 1 || n > disk.geometry().sector_count || !claims.Claimed(n)) return false;
    claims.Claim(n);
    return true;
  };
  if (claimed_before(file.first_sector)) return;
  bool numbered = true;
  bool first = true;
  FollowChain(disk, file.first_sector, file.long_links, [&](const ChainSector& sector) {
    if (!file.long_links) {
      if (first) numbered = sector.file_number != 0 || file.file_number == 0;
      const unsigned expected = numbered ? file.file_number : 0;
      if (sector.file_number != expected) return false;
    }
    first = false;
    claims.Claim(sector.number);
    return sector.link == 0 || !claimed_before(sector.link);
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
  return IsDos1LastSectorMark(count_byte) ? (count_byte & 0x7Fu) : room;
}

bool ReadUnnumberedIntactChain(Disk& disk, const LinkedFile& file, const FileSystem& dos2,
                               std::vector<unsigned char>& bytes) {
  if (file.long_links || file.first_sector == 0 || file.recorded_sectors == 0) return false;
  const std::size_t room = static_cast<std::size_t>(disk.geometry().sector_length) - kTrailerLength;
  const UsedSectors used(disk);
  struct Taken {
    std::int64_t number;
    unsigned char count_byte;
    bool last;
  };
  std::vector<Taken> sectors;
  std::vector<unsigned char> data;
  bool sound = true;
  bool marked = false;
  const ChainEnd end = FollowChain(disk, file.first_sector, false, [&](const ChainSector& sector) {
    sound = sector.file_number == 0 && sectors.size() < file.recorded_sectors &&
            (sector.number < kTableOfContentsSector || sector.number > kLastRootDirectorySector) &&
            used.MarkedUsed(sector.number);
    sectors.push_back({sector.number, sector.count_byte, sector.link == 0});
    marked = marked || IsDos1LastSectorMark(sector.count_byte);
    data.insert(data.end(), sector.bytes->begin(), sector.bytes->begin() + static_cast<std::ptrdiff_t>(room));
    return sound;
  });
  if (!sound || end != ChainEnd::kLastSector || sectors.size() != file.recorded_sectors) return false;
  const bool dos1_counts = file.dos1_counts && !(file.dos2_counts_unless_marked && !marked);
  std::vector<unsigned char> content;
  for (std::size_t k = 0; k < sectors.size(); ++k) {
    const std::size_t count = DataBytesOfSector(sectors[k].count_byte, dos1_counts, room);
    if (sectors[k].last ? count < 1 || count > room : count != room) return false;
    const auto from = data.begin() + static_cast<std::ptrdiff_t>(k * room);
    content.insert(content.end(), from, from + static_cast<std::ptrdiff_t>(count));
  }
  // Only now, for a chain sound in itself, the chains of the whole disk.
  const ChainClaims& claims = ClaimsOf(disk, dos2);
  if (!std::all_of(sectors.begin(), sectors.end(),
                   [&](const Taken& taken) { return claims.ClaimedOnce(taken.number); })) {
    return false;
  }
  bytes = std::move(content);
  return true;
}

}  // namespace brenvik
