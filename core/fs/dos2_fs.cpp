#include "core/fs/dos2_fs.h"

#include <algorithm>
#include <vector>

#include "core/fs/dos2_chains.h"
#include "core/fs/dos2_directory.h"
#include "core/image/byte_fields.h"
#include "core/text/text_helpers.h"

namespace brenvik {
namespace {

constexpr std::int64_t kTableOfContentsSector = 360;
constexpr std::size_t kDirectoryBytes = 128;  // 8 entries, whatever the sector length
constexpr std::size_t kEntryBytes = 16;
constexpr std::uint8_t kDeletedFlag = 0x80;
// Entries with flags no DOS 2 writes tolerated for each entry that fits: a
// directory whose last sectors were overwritten still counts as one.
constexpr int kForeignPerFitting = 4;

// An empty directory is a freshly formatted disk's only when its table of
// contents is one: a DOS code of 1 to 35 (DOS 1, DOS 2, 2.5, MyDOS with its
// extra table sectors), some sectors to use and no more free than usable.
// Blank and boot-only disks have zeros or code there.
bool TableOfContentsLooksReal(Disk& disk) {
  unsigned char table[5];
  if (!disk.ReadSector(kTableOfContentsSector, table, sizeof table)) return false;
  const std::uint32_t usable = LittleEndian16(table + 1);
  const std::uint32_t free = LittleEndian16(table + 3);
  return table[0] >= 1 && table[0] <= 35 && usable >= 1 &&
         usable <= disk.geometry().sector_count && free <= usable;
}

// Flag bits of a file's entry: $02 written by DOS 2 (clear: by DOS 1), $04
// MyDOS's 16-bit sector links.
constexpr std::uint8_t kDos2FormatFlag = 0x02;
constexpr std::uint8_t kLongLinksFlag = 0x04;
constexpr std::uint8_t kLockedFlag = 0x20;
constexpr std::uint8_t kDos1FileFlag = 0x40;  // in use, written by DOS 1

// A data sector ends in the link (two bytes) and the count of data bytes.
constexpr std::size_t kTrailerLength = 3;

// What ReadFile needs of an entry: start sector (bits 0-15), sector count
// (16-31), flag byte (32-39) and file number (40-47).
std::uint64_t Dos2FileKey(const AFILES& entry) {
  return std::uint64_t{entry.SECT} | std::uint64_t{entry.SIZE} << 16 |
         std::uint64_t{entry.ATTR} << 32 | std::uint64_t{entry.slot} << 40;
}

// The table of contents as the family keeps it in sector 360: a DOS code,
// the sectors files may use and the sectors free.
struct TableOfContents {
  unsigned code = 0;
  std::int64_t usable = 0;
  std::int64_t free = 0;
};

// DOS 2.5 on an enhanced-density disk counts the sectors above 719 in a
// second table in sector 1024: bytes 122-123 the free ones among the 304.
constexpr std::int64_t kSecondTableSector = 1024;
constexpr std::size_t kSecondTableFreeOffset = 122;
constexpr std::int64_t kSectorsInSecondTable = 304;
constexpr std::int64_t kDos25Usable = 1010;
// DOS 2.0 leaves sector 720 unused: 720 less boot, VTOC and directory and it.
constexpr std::int64_t kDos20Usable = 707;

// The sectors of its table of contents MyDOS gives a disk of SECTOR_COUNT
// sectors of SECTOR_LENGTH bytes: a bit per sector from byte 10 of sector 360
// on, continued in the sectors below it; on single density in pairs.
std::int64_t MyDosTableSectors(std::int64_t sector_count, int sector_length) {
  std::int64_t sectors = 1 + (sector_count + 80) / (std::int64_t{sector_length} * 8);
  if (sector_length == 128 && sectors > 1 && sectors % 2 != 0) ++sectors;
  return sectors;
}

// MyDOS lets files use every sector but the boot sectors, its table of
// contents and the directory.
bool IsMyDosTable(const TableOfContents& table, const DiskGeometry& geometry) {
  return table.code >= 2 &&
         table.usable == geometry.sector_count - 3 - kRootDirectorySectors -
                             MyDosTableSectors(geometry.sector_count, geometry.sector_length);
}

// Sub-directories and 16-bit sector links are MyDOS's own.
bool HasMyDosEntries(const std::vector<DirectoryEntry>& entries) {
  return std::any_of(entries.begin(), entries.end(), [](const DirectoryEntry& entry) {
    return entry.is_directory || (entry.flags & kLongLinksFlag) != 0;
  });
}

}  // namespace

VolumeFacts Dos2FileSystem::Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const {
  VolumeFacts facts;
  const DiskGeometry& geometry = disk.geometry();
  if (HasMyDosEntries(entries)) facts.variant = FileSystemVariant::kMyDos;
  unsigned char bytes[5];
  if (!TableOfContentsLooksReal(disk) ||
      !disk.ReadSector(kTableOfContentsSector, bytes, sizeof bytes)) {
    return facts;
  }
  TableOfContents table;
  table.code = bytes[0];
  table.usable = LittleEndian16(bytes + 1);
  table.free = LittleEndian16(bytes + 3);

  std::int64_t second_free = 0;
  bool dos25 = false;
  if (table.code == 2 && table.usable == kDos25Usable && geometry.sector_length == 128 &&
      geometry.sector_count >= kSecondTableSector) {
    unsigned char second[kSecondTableFreeOffset + 2];
    dos25 = disk.ReadSector(kSecondTableSector, second, sizeof second) &&
            LittleEndian16(second + kSecondTableFreeOffset) <= kSectorsInSecondTable;
    if (dos25) second_free = LittleEndian16(second + kSecondTableFreeOffset);
  }
  if (facts.variant == FileSystemVariant::kFamily) {
    if (table.code == 1 && geometry.sector_length == 128) {
      facts.variant = FileSystemVariant::kDos1;
    } else if (dos25) {
      facts.variant = FileSystemVariant::kDos25;
    } else if (table.code == 2 && table.usable == kDos20Usable) {
      facts.variant = geometry.sector_length == 128 ? FileSystemVariant::kDos20S
                                                    : FileSystemVariant::kDos20D;
    } else if (IsMyDosTable(table, geometry)) {
      facts.variant = FileSystemVariant::kMyDos;
    }
  }
  const std::int64_t free = table.free + second_free;
  if (free <= table.usable) {
    facts.sector_counts = true;
    facts.free_sectors = free;
    facts.used_sectors = table.usable - free;
  }
  return facts;
}

bool Dos2FileSystem::Detect(Disk& disk) const {
  const DiskGeometry& geometry = disk.geometry();
  if (geometry.sector_length != 128 && geometry.sector_length != 256) return false;
  // A disk too short to hold the root directory holds no DOS 2 file system
  // (boot disks of a few dozen sectors).
  if (geometry.sector_count < kRootDirectorySector + kRootDirectorySectors - 1) return false;

  // The root directory's entries up to its end mark, each judged as DOS 2
  // would: a file or sub-directory that fits the disk, one whose sectors
  // cannot be on it, a deleted entry, or a flag byte no DOS 2 writes (which
  // DOS 2 passes over). Boot loaders, code, text and other programs'
  // catalogues at sector 361 give no fitting entries, or a few among many
  // others; a real directory whose end was overwritten keeps its files ahead.
  int fitting = 0;
  int impossible = 0;
  int foreign = 0;
  unsigned char sector[kDirectoryBytes];
  bool at_end = false;
  for (std::int64_t n = kRootDirectorySector;
       n < kRootDirectorySector + kRootDirectorySectors && !at_end; ++n) {
    if (!disk.ReadSector(n, sector, sizeof sector)) {
      if (n == kRootDirectorySector) return false;
      break;  // a cut-off directory: judged by what was read
    }
    for (std::size_t slot = 0; slot < kDirectoryBytes; slot += kEntryBytes) {
      const unsigned char* entry = sector + slot;
      const std::uint8_t flag = entry[0];
      if (flag == 0) {
        at_end = true;
        break;
      }
      if ((flag & kDeletedFlag) != 0) continue;
      if (!GUELTIG(flag)) {
        ++foreign;
      } else if (EntryFitsDisk(flag, static_cast<std::uint16_t>(LittleEndian16(entry + 1)),
                               static_cast<std::uint16_t>(LittleEndian16(entry + 3)),
                               geometry.sector_count)) {
        ++fitting;
      } else {
        ++impossible;
      }
    }
  }
  if (fitting > 0) return fitting > impossible && fitting * kForeignPerFitting >= foreign;
  // No file at all: a formatted disk whose files were never written or were
  // deleted, known by its table of contents.
  return impossible == 0 && foreign == 0 && TableOfContentsLooksReal(disk);
}

WalkResult Dos2FileSystem::Walk(Disk& disk, const EntrySink& sink) const {
  std::vector<SUBDIR> STAPEL(kStackFrames);
  SUBDIR& root = STAPEL[0];
  root.SECT = kRootDirectorySector;
  root.SIZE = kRootDirectorySectors;
  if (!ATLISTE(root, disk)) return WalkResult::kRootUnreadable;
  bool impossible_entries = root.impossible_entries > 0;

  // Start sectors of the directories entered in this image, one flag for each
  // possible start sector, so that the test costs the same for every entry.
  std::vector<bool> walked_sectors(std::size_t{1} << 16, false);
  walked_sectors[kRootDirectorySector] = true;
  // The directories of a real disk occupy sectors of their own, so together
  // they never need more sectors than the disk has, nor more than the image
  // holds (every sector at least 128 bytes), nor more than the 65535 a sector
  // number can address. A damaged image whose sub-directories overlap could
  // otherwise make the walk re-read most of the image once per directory, for
  // time and hits that grow with the square of its size. A sub-directory that
  // finds this budget spent counts as unreadable.
  std::int64_t sectors_left = std::min<std::int64_t>(
      {disk.geometry().sector_count, disk.StoredBytes() / 128, 65535});
  bool sub_directory_unreadable = false;
  int STX = 0;
  DirectoryEntry delivered;
  delivered.size_unit = SizeUnit::kSectors;
  std::int32_t delivered_count = 0;

  while (STX >= 0) {
    SUBDIR& frame = STAPEL[static_cast<std::size_t>(STX)];
    const std::int32_t I_MAX = frame.ALIST_LN;
    std::int64_t I_AKT = frame.J_AKT;
    bool entered = false;
    while (I_AKT <= I_MAX) {
      const AFILES& entry = frame.ALISTE[static_cast<std::size_t>(I_AKT)];
      delivered.raw_name = entry.NAME;
      delivered.is_directory = IsSubDirectoryFlag(entry.ATTR);
      delivered.parent = frame.PARENT;
      delivered.flags = entry.ATTR;
      delivered.size = entry.SIZE;
      delivered.key = Dos2FileKey(entry);
      if (!sink(delivered)) return WalkResult::kStopped;
      const std::int32_t delivered_index = delivered_count++;
      // A sub-directory already walked in this image, or one deeper than the
      // stack reaches, is not entered: a damaged image can neither loop nor
      // make the walk visit one directory many times.
      if (delivered.is_directory && STX + 1 < kStackFrames && !walked_sectors[entry.SECT]) {
        walked_sectors[entry.SECT] = true;
        SUBDIR& child = STAPEL[static_cast<std::size_t>(STX) + 1];
        APUFFERCLEAR(child);
        child.PARENT = delivered_index;
        child.SECT = entry.SECT;
        child.SIZE = entry.SIZE;
        child.J_AKT = 0;
        if (ATLISTE(child, disk, &sectors_left)) {
          if (child.impossible_entries > 0) impossible_entries = true;
          frame.J_AKT = I_AKT + 1;
          ++STX;
          entered = true;
          break;
        }
        // A sub-directory outside the image is skipped; the walk goes on here.
        sub_directory_unreadable = true;
      }
      ++I_AKT;
    }
    if (!entered) --STX;
  }
  return sub_directory_unreadable || impossible_entries ? WalkResult::kDamaged
                                                       : WalkResult::kComplete;
}

LinkedFile Dos2LinkedFile(const DirectoryEntry& entry) {
  LinkedFile file;
  file.first_sector = static_cast<std::int64_t>(entry.key & 0xFFFF);
  file.recorded_sectors = static_cast<std::uint32_t>(entry.key >> 16 & 0xFFFF);
  const auto flags = static_cast<std::uint8_t>(entry.key >> 32);
  file.long_links = (flags & kLongLinksFlag) != 0;
  file.file_number = static_cast<unsigned>(entry.key >> 40 & 0x3F);
  file.dos1_counts = (flags & kDos2FormatFlag) == 0;
  return file;
}

FileData Dos2FileSystem::ReadFile(Disk& disk, const DirectoryEntry& entry) const {
  if (entry.is_directory) return FileData();
  LinkedFile file = Dos2LinkedFile(entry);
  // An entry flagged as written by DOS 1 ($40, locked $60) none of whose
  // sectors carries DOS 1's mark of the last sector was written with DOS 2
  // counts: read with the DOS 1 rule it would end in leftover bytes.
  const auto flags = static_cast<std::uint8_t>(entry.key >> 32);
  file.dos2_counts_unless_marked = (flags & ~kLockedFlag) == kDos1FileFlag;
  FileData data = ReadLinkedFile(disk, file);
  if (!data.damaged || file.long_links || file.file_number == 0) return data;
  // Some systems write file number 0 into every sector of a file: such a
  // chain is the file when nothing else about it is wrong.
  std::vector<unsigned char> unnumbered;
  if (ReadUnnumberedIntactChain(disk, file, *this, unnumbered)) {
    data.bytes = std::move(unnumbered);
    data.damaged = false;
  }
  return data;
}

namespace {

// Bytes of the sectors read, each sector's data area in full, cut to what
// the count bytes COUNTS say once the count rule is known: up to the first
// count larger than a sector holds, which marks the file damaged there.
void CutToCounts(FileData& data, const std::vector<unsigned char>& counts, bool dos1_counts,
                 std::size_t room) {
  std::vector<unsigned char> cut;
  for (std::size_t k = 0; k < counts.size(); ++k) {
    std::size_t count = DataBytesOfSector(counts[k], dos1_counts, room);
    const bool too_large = count > room;
    if (too_large) count = room;
    const auto from = data.bytes.begin() + static_cast<std::ptrdiff_t>(k * room);
    cut.insert(cut.end(), from, from + static_cast<std::ptrdiff_t>(count));
    if (too_large) {
      data.damaged = true;
      break;
    }
  }
  data.bytes = std::move(cut);
}

}  // namespace

FileData ReadLinkedFile(Disk& disk, const LinkedFile& file) {
  FileData data;
  // An entry that owns no sector holds nothing; one that counts sectors must
  // start somewhere.
  if (file.first_sector == 0) {
    data.damaged = file.recorded_sectors != 0;
    return data;
  }
  const std::size_t room = static_cast<std::size_t>(disk.geometry().sector_length) - kTrailerLength;
  // With the count rule left open, every data area is kept whole and cut
  // once the chain has shown which rule holds.
  const bool rule_open = file.dos1_counts && file.dos2_counts_unless_marked;
  std::vector<unsigned char> counts;
  bool marked = false;
  bool number_mismatch = false;
  const ChainEnd end = FollowChain(disk, file.first_sector, file.long_links, [&](const ChainSector& sector) {
    if (!file.long_links && sector.file_number != file.file_number) {
      if (!file.file_number_advisory) {
        data.damaged = true;
        return false;
      }
      number_mismatch = true;
    }
    const std::vector<unsigned char>& bytes = *sector.bytes;
    if (rule_open) {
      counts.push_back(sector.count_byte);
      marked = marked || IsDos1LastSectorMark(sector.count_byte);
      data.bytes.insert(data.bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(room));
      return true;
    }
    std::size_t count = DataBytesOfSector(sector.count_byte, file.dos1_counts, room);
    if (count > room) {
      count = room;
      data.damaged = true;
    }
    data.bytes.insert(data.bytes.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count));
    return !data.damaged;
  });
  if (end == ChainEnd::kBroken || number_mismatch) data.damaged = true;
  if (rule_open) {
    // A chain cut off before its end tells nothing about its writer: the
    // flag's rule holds for it.
    const bool dos2_counts = end == ChainEnd::kLastSector && !marked;
    CutToCounts(data, counts, !dos2_counts, room);
  }
  return data;
}

}  // namespace brenvik
