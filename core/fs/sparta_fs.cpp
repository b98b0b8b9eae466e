#include "core/fs/sparta_fs.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/image/byte_fields.h"

namespace brenvik {
namespace {

// Places in the table at the start of sector 1.
constexpr std::size_t kTableLength = 48;
constexpr std::size_t kJumpHighByte = 7;
constexpr std::size_t kRootMap = 9;
constexpr std::size_t kTotalSectors = 11;
constexpr std::size_t kFreeSectors = 13;
constexpr std::size_t kBitmapCount = 15;
constexpr std::size_t kFirstBitmap = 16;
constexpr std::size_t kSectorSizeCode = 31;
constexpr std::size_t kVolumeName = 22;
constexpr std::size_t kVolumeNameLength = 8;
constexpr std::size_t kVersion = 32;
// Version bytes: SpartaDOS 1.1; 2.x and 3.x (BW-DOS and SpartaDOS X up to
// 4.22 write it too); SpartaDOS X 4.39 and later.
constexpr unsigned char kVersion1 = 0x11;
constexpr unsigned char kVersion2 = 0x20;
constexpr unsigned char kVersionX = 0x21;

// Places in a 23-byte directory entry. The header entry that starts every
// directory keeps its parent's map where entries keep their own map, and the
// directory length where entries keep the file size.
constexpr std::size_t kEntryLength = 23;
constexpr std::size_t kStatus = 0;
constexpr std::size_t kMap = 1;
constexpr std::size_t kSize = 3;
constexpr std::size_t kName = 6;
constexpr std::size_t kNameLength = 11;
constexpr std::size_t kDate = 17;  // day, month, year, hour, minute, second

// Status bits of an entry.
constexpr unsigned kInUse = 0x08;
constexpr unsigned kDeleted = 0x10;
constexpr unsigned kSubDirectory = 0x20;

// A sector map: next map, previous map, then the data sectors.
constexpr std::size_t kNextMap = 0;
constexpr std::size_t kPreviousMap = 2;
constexpr std::size_t kFirstMapEntry = 4;

// Sector numbers are 16-bit words: a set of this size holds any of them.
constexpr std::size_t kSectorNumbers = 0x10000;

// The high byte of the boot loader's JMP: $80 on 128- and 256-byte disks;
// SpartaDOS X 512-byte disks jump to $0440.
bool JumpMatches(unsigned char high_byte, int sector_length) {
  return high_byte == 0x80 || (sector_length == 512 && high_byte == 0x40);
}

// Version $20 and later keep a code for the sector size in the table.
bool SizeCodeMatches(unsigned char code, int sector_length) {
  switch (sector_length) {
    case 128: return code == 0x80;
    case 256: return code == 0x00;
    case 512: return code == 0x01;
    default: return false;
  }
}

EntryDate EntryDateAt(const unsigned char* bytes) {
  EntryDate date;
  date.present = true;
  date.day = bytes[0];
  date.month = bytes[1];
  date.year = bytes[2];
  date.hour = bytes[3];
  date.minute = bytes[4];
  date.second = bytes[5];
  return date;
}

// Byte values no SpartaDOS name holds in either video: the ATASCII cursor and
// screen controls and the low graphics characters, among them the zeros of
// unused data.
bool NameLooksReal(const unsigned char* name) {
  for (std::size_t i = 0; i < kNameLength; ++i) {
    const unsigned plain = name[i] & 0x7Fu;
    if (plain < 0x20 || plain >= 0x7D) return false;
  }
  return true;
}

// The sector reads of one walk. Each map sector is followed at most once for
// the whole image: that ends a looping map chain and a sub-directory that
// points back at an ancestor alike, since a directory starts with its first
// map. No more sectors are read than the disk has.
class SectorReader {
 public:
  explicit SectorReader(Disk& disk)
      : disk_(disk), reads_left_(disk.geometry().sector_count), followed_maps_(kSectorNumbers) {}

  // Sectors a map or an entry may name: 2..N (sector 1 holds the table).
  bool IsDataSector(unsigned n) const {
    return n >= 2 && static_cast<std::int64_t>(n) <= disk_.geometry().sector_count;
  }

  bool Read(unsigned n, std::vector<unsigned char>& out) {
    if (reads_left_ <= 0) return false;
    --reads_left_;
    return disk_.ReadSector(n, out);
  }

  bool ReadTable(std::array<unsigned char, kTableLength>& table) {
    if (reads_left_ <= 0) return false;
    --reads_left_;
    return disk_.ReadSector(1, table.data(), table.size());
  }

  // False when map sector N was followed before.
  bool FollowMapOnce(unsigned n) {
    if (n >= followed_maps_.size() || followed_maps_[n]) return false;
    followed_maps_[n] = true;
    return true;
  }

 private:
  Disk& disk_;
  std::int64_t reads_left_;
  std::vector<bool> followed_maps_;
};

// Reads one directory entry by entry: the data sectors in map order, each
// only when an entry needs it, up to the length the header gives. A 0 entry
// in a map ends the data; so does a bad map or data sector, and the directory
// then ends before its length. Holds at most a sector and an entry of data,
// whatever the stored length says.
class DirectoryReader {
 public:
  DirectoryReader(SectorReader& sectors, unsigned first_map)
      : sectors_(sectors), next_map_(first_map) {}

  // Reads the header. False when it cannot be read or gives a length too
  // short for itself.
  bool Open() {
    std::array<unsigned char, kEntryLength> header{};
    if (!Next(header)) return false;
    length_ = LittleEndian24(&header[kSize]);
    return length_ >= kEntryLength;
  }

  // The next entry; false at the header's length or where the data ends.
  bool Next(std::array<unsigned char, kEntryLength>& entry) {
    if (AtLength()) return false;
    if (pending_.size() - pending_at_ < kEntryLength) {
      pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_));
      pending_at_ = 0;
      while (pending_.size() < kEntryLength) {
        if (!ReadNextDataSector()) return false;
      }
    }
    std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_at_), kEntryLength, entry.begin());
    pending_at_ += kEntryLength;
    position_ += kEntryLength;
    return true;
  }

  // True when the entries ran up to the header's length (the few bytes of a
  // length that is no multiple of 23 aside).
  bool AtLength() const { return position_ + kEntryLength > length_; }

 private:
  bool ReadNextDataSector() {
    if (data_ended_) return false;
    while (map_at_ + 2 > map_.size()) {
      if (next_map_ == 0 || !sectors_.IsDataSector(next_map_) || !sectors_.FollowMapOnce(next_map_) ||
          !sectors_.Read(next_map_, map_) || map_.size() < kFirstMapEntry) {
        data_ended_ = true;
        return false;
      }
      next_map_ = LittleEndian16(&map_[kNextMap]);
      map_at_ = kFirstMapEntry;
    }
    const unsigned sector = LittleEndian16(&map_[map_at_]);
    map_at_ += 2;
    if (sector == 0 || !sectors_.IsDataSector(sector) || !sectors_.Read(sector, data_)) {
      data_ended_ = true;
      return false;
    }
    pending_.insert(pending_.end(), data_.begin(), data_.end());
    return true;
  }

  SectorReader& sectors_;
  unsigned next_map_;
  std::vector<unsigned char> map_;
  std::size_t map_at_ = 0;
  std::vector<unsigned char> data_;
  std::vector<unsigned char> pending_;  // read, and not yet handed out from pending_at_ on
  std::size_t pending_at_ = 0;
  // Until the header is read, the length of the header alone.
  std::uint32_t length_ = kEntryLength;
  std::uint32_t position_ = 0;
  bool data_ended_ = false;
};

// The depth-first walk of one disk's tree.
class TreeWalk {
 public:
  TreeWalk(Disk& disk, const EntrySink& sink) : reader_(disk), sink_(sink) {}

  SectorReader& reader() { return reader_; }
  bool damaged() const { return damaged_; }
  bool stopped() const { return stopped_; }

  // Hands on the entries of the open DIRECTORY (found at PATH, DEPTH levels
  // below the root) and, right after each sub-directory's entry, the
  // sub-directory's own entries. False when the whole walk has to end.
  bool List(DirectoryReader& directory, std::int32_t parent, int depth) {
    std::array<unsigned char, kEntryLength> entry{};
    while (directory.Next(entry)) {
      const unsigned status = entry[kStatus];
      // Most directories end at their length; some writers end them with a
      // zero entry and leave stale entries behind it.
      if (status == 0) return true;
      if ((status & kInUse) == 0 || (status & kDeleted) != 0) continue;
      if (listed_ == kMaxEntriesPerImage) {
        damaged_ = true;
        return false;
      }
      const auto index = static_cast<std::int32_t>(listed_++);
      DirectoryEntry listed;
      listed.raw_name.assign(reinterpret_cast<const char*>(&entry[kName]), kNameLength);
      listed.is_directory = (status & kSubDirectory) != 0;
      listed.parent = parent;
      listed.flags = static_cast<std::uint8_t>(status);
      listed.size = LittleEndian24(&entry[kSize]);
      listed.size_unit = SizeUnit::kBytes;
      listed.date = EntryDateAt(&entry[kDate]);
      // First sector map (bits 0-15) and the length in bytes (16-39).
      listed.key = std::uint64_t{LittleEndian16(&entry[kMap])} | std::uint64_t{listed.size} << 16;
      if (!sink_(listed)) {
        stopped_ = true;
        return false;
      }
      if (!listed.is_directory) continue;
      if (depth == kMaxDepth) {
        damaged_ = true;
        continue;
      }
      DirectoryReader child(reader_, LittleEndian16(&entry[kMap]));
      if (!child.Open()) {
        damaged_ = true;
        continue;
      }
      if (!List(child, index, depth + 1)) return false;
    }
    // The data ended before the length the header gives.
    if (!directory.AtLength()) damaged_ = true;
    return true;
  }

 private:
  SectorReader reader_;
  const EntrySink& sink_;
  std::size_t listed_ = 0;
  bool damaged_ = false;
  bool stopped_ = false;
};

// The root map's links and the root header as SpartaDOS writes them.
bool RootHeaderChecksOut(Disk& disk, unsigned root_map) {
  std::vector<unsigned char> map;
  if (!disk.ReadSector(root_map, map) || map.size() < kFirstMapEntry + 2) return false;
  if (LittleEndian16(&map[kPreviousMap]) != 0) return false;
  const unsigned first_data = LittleEndian16(&map[kFirstMapEntry]);
  if (first_data < 2 || static_cast<std::int64_t>(first_data) > disk.geometry().sector_count) {
    return false;
  }
  std::vector<unsigned char> header;
  if (!disk.ReadSector(first_data, header) || header.size() < kEntryLength) return false;
  const unsigned parent_map = LittleEndian16(&header[kMap]);
  const std::uint32_t length = LittleEndian24(&header[kSize]);
  return parent_map == 0 && length >= kEntryLength && length % kEntryLength == 0;
}

// Game and demo disks built from a SpartaDOS disk's boot sectors keep a table
// that points at their own data; their "root" then lists names with control
// bytes or maps outside the disk.
bool RootEntriesLookReal(Disk& disk, unsigned root_map) {
  SectorReader reader(disk);
  DirectoryReader root(reader, root_map);
  if (!root.Open()) return false;
  std::array<unsigned char, kEntryLength> entry{};
  while (root.Next(entry)) {
    const unsigned status = entry[kStatus];
    if (status == 0) break;
    if ((status & kInUse) == 0 || (status & kDeleted) != 0) continue;
    if (!NameLooksReal(&entry[kName])) return false;
    const unsigned map = LittleEndian16(&entry[kMap]);
    // An empty file needs no map.
    const bool empty_file =
        map == 0 && LittleEndian24(&entry[kSize]) == 0 && (status & kSubDirectory) == 0;
    if (!reader.IsDataSector(map) && !empty_file) return false;
  }
  return true;
}

// Reads a file through its chain of sector maps. A 0 entry in a map is a
// hole: a sector's worth of zeros that was never written, read from nowhere.
// Every map and data sector is read at most once, so a looping or
// cross-linked chain ends. Holes and sectors together never make the file
// larger than the bytes the disk stores: a longer file ends there, damaged.
class FileReader {
 public:
  FileReader(Disk& disk, unsigned first_map)
      : disk_(disk),
        sector_length_(static_cast<std::size_t>(disk.geometry().sector_length)),
        used_(kSectorNumbers),
        next_map_(first_map) {}

  // Appends the file's first LENGTH bytes to OUT. False when the chain ends
  // or breaks before them: OUT then holds the bytes up to the break.
  bool ReadInto(std::uint32_t length, std::vector<unsigned char>& out) {
    const auto stored = static_cast<std::uint64_t>(std::max<std::int64_t>(disk_.StoredBytes(), 0));
    while (out.size() < length) {
      if (!ReadNextMap()) return false;
      for (std::size_t at = kFirstMapEntry; at + 2 <= map_.size() && out.size() < length; at += 2) {
        const std::size_t piece = std::min<std::size_t>(sector_length_, length - out.size());
        if (out.size() + piece > stored) return false;
        const unsigned n = LittleEndian16(&map_[at]);
        if (n == 0) {
          out.insert(out.end(), piece, 0);
          continue;
        }
        if (!ReadOnce(n, sector_)) return false;
        out.insert(out.end(), sector_.begin(), sector_.begin() + static_cast<std::ptrdiff_t>(piece));
      }
    }
    return true;
  }

 private:
  bool ReadNextMap() {
    if (next_map_ == 0 || !ReadOnce(next_map_, map_)) return false;
    next_map_ = LittleEndian16(&map_[kNextMap]);
    return true;
  }

  // Reads sector N whole, unless it lies outside 2..N, was read before, or
  // holds fewer bytes than a sector (the short boot sectors of a
  // double-density disk).
  bool ReadOnce(unsigned n, std::vector<unsigned char>& out) {
    if (n < 2 || static_cast<std::int64_t>(n) > disk_.geometry().sector_count || used_[n]) {
      return false;
    }
    used_[n] = true;
    return disk_.ReadSector(n, out) && out.size() == sector_length_;
  }

  Disk& disk_;
  std::size_t sector_length_;
  std::vector<bool> used_;
  unsigned next_map_;
  std::vector<unsigned char> map_;
  std::vector<unsigned char> sector_;
};

// The variant the version byte VERSION names; only SpartaDOS X writes
// 512-byte sectors, whatever its version byte.
FileSystemVariant VariantOf(unsigned char version, int sector_length) {
  if (sector_length == 512 || version == kVersionX) return FileSystemVariant::kSpartaX;
  if (version == kVersion2) return FileSystemVariant::kSparta2;
  if (version == kVersion1) return FileSystemVariant::kSparta1;
  return FileSystemVariant::kFamily;
}

// The date in the root directory's header (the day the disk was formatted),
// not present when the header cannot be read or holds no date.
EntryDate RootDate(Disk& disk, unsigned root_map) {
  std::vector<unsigned char> map;
  std::vector<unsigned char> header;
  if (!disk.ReadSector(root_map, map) || map.size() < kFirstMapEntry + 2) return EntryDate();
  const unsigned first_data = LittleEndian16(&map[kFirstMapEntry]);
  if (first_data < 2 || static_cast<std::int64_t>(first_data) > disk.geometry().sector_count ||
      !disk.ReadSector(first_data, header) || header.size() < kEntryLength) {
    return EntryDate();
  }
  const EntryDate date = EntryDateAt(&header[kDate]);
  return date.day == 0 && date.month == 0 ? EntryDate() : date;
}

}  // namespace

VolumeFacts SpartaFileSystem::Describe(Disk& disk, const std::vector<DirectoryEntry>&) const {
  VolumeFacts facts;
  std::array<unsigned char, kTableLength> table{};
  if (!disk.ReadSector(1, table.data(), table.size())) return facts;
  facts.variant = VariantOf(table[kVersion], disk.geometry().sector_length);
  std::string name(reinterpret_cast<const char*>(&table[kVolumeName]), kVolumeNameLength);
  // Blanks pad the name; some formatters leave zeros instead.
  const std::size_t end = name.find_last_not_of(std::string(" \0", 2));
  name.erase(end == std::string::npos ? 0 : end + 1);
  facts.volume_name = name;
  facts.volume_date = RootDate(disk, LittleEndian16(&table[kRootMap]));
  const std::int64_t total = LittleEndian16(&table[kTotalSectors]);
  const std::int64_t free = LittleEndian16(&table[kFreeSectors]);
  if (free <= total) {
    facts.sector_counts = true;
    facts.free_sectors = free;
    facts.used_sectors = total - free;
  }
  return facts;
}

bool SpartaFileSystem::Detect(Disk& disk) const {
  const int sector_length = disk.geometry().sector_length;
  const std::int64_t sector_count = disk.geometry().sector_count;
  if (sector_length != 128 && sector_length != 256 && sector_length != 512) return false;

  // Sector 1 holds at least 128 bytes: the table fits even in a short boot sector.
  std::array<unsigned char, kTableLength> table{};
  if (!disk.ReadSector(1, table.data(), table.size())) return false;
  if (!JumpMatches(table[kJumpHighByte], sector_length)) return false;
  if (table[kVersion] >= 0x20 && !SizeCodeMatches(table[kSectorSizeCode], sector_length)) return false;

  const unsigned root_map = LittleEndian16(&table[kRootMap]);
  const unsigned first_bitmap = LittleEndian16(&table[kFirstBitmap]);
  const auto within_disk = [sector_count](std::int64_t n) { return n >= 2 && n <= sector_count; };
  if (!within_disk(root_map) || !within_disk(first_bitmap)) return false;
  // One bit per sector, sector 0 included, in a run of whole sectors.
  const unsigned total = LittleEndian16(&table[kTotalSectors]);
  const unsigned bitmap_count = total / (8u * static_cast<unsigned>(sector_length)) + 1;
  if (table[kBitmapCount] != bitmap_count) return false;
  if (!within_disk(static_cast<std::int64_t>(first_bitmap) + bitmap_count - 1)) return false;

  return RootHeaderChecksOut(disk, root_map) && RootEntriesLookReal(disk, root_map);
}

WalkResult SpartaFileSystem::Walk(Disk& disk, const EntrySink& sink) const {
  TreeWalk walk(disk, sink);
  std::array<unsigned char, kTableLength> table{};
  if (!walk.reader().ReadTable(table)) return WalkResult::kRootUnreadable;
  DirectoryReader root(walk.reader(), LittleEndian16(&table[kRootMap]));
  if (!root.Open()) return WalkResult::kRootUnreadable;
  walk.List(root, -1, 0);
  if (walk.stopped()) return WalkResult::kStopped;
  return walk.damaged() ? WalkResult::kDamaged : WalkResult::kComplete;
}

FileData SpartaFileSystem::ReadFile(Disk& disk, const DirectoryEntry& entry) const {
  FileData data;
  if (entry.is_directory) return data;
  const auto length = static_cast<std::uint32_t>(entry.key >> 16 & 0xFFFFFF);
  if (length == 0) return data;

  FileReader reader(disk, static_cast<unsigned>(entry.key & 0xFFFF));
  data.damaged = !reader.ReadInto(length, data.bytes);
  return data;
}

}  // namespace brenvik
