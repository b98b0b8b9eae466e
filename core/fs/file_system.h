// A file system: finds out whether it owns a disk, walks its directory tree
// and reads the bytes of the files it lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/image/disk.h"

namespace brenvik {

// How a file system records an entry's size.
enum class SizeUnit : std::uint8_t {
  kBytes,    // SpartaDOS, BW-DOS, SDX, DOS XE: the length in bytes
  kSectors,  // DOS 1, 2, MyDOS, LiteDOS: sectors used
  kBlocks,   // DOS 3: 1 KiB blocks (8 sectors) used
};

// Date and time as a file system stores them (SpartaDOS and its kin); all
// zero and PRESENT false where the file system keeps none.
struct EntryDate {
  bool present = false;
  std::uint8_t day = 0, month = 0, year = 0;  // year as stored: 0..99
  std::uint8_t hour = 0, minute = 0, second = 0;
};

// One directory entry exactly as the disk stores it: no display form. The
// shown name and path are made from these fields by whoever shows them
// (AtariDisplayName, EntryPaths).
struct DirectoryEntry {
  // The name field's bytes as stored, bit 7 kept: 8 name bytes and 3
  // extension bytes, blank padded, for every file system read.
  std::string raw_name;
  bool is_directory = false;
  // Index of the directory entry this entry lies in, among the entries of
  // the same walk (counted from 0 in walk order); -1 in the root.
  std::int32_t parent = -1;
  std::uint8_t flags = 0;        // the status or flag byte
  std::uint32_t size = 0;        // as recorded, in SIZE_UNIT
  SizeUnit size_unit = SizeUnit::kSectors;
  EntryDate date;
  // Opaque to everyone but the file system that walked the entry: what its
  // ReadFile needs to find the file's data.
  std::uint64_t key = 0;
};

// Receives each entry in walk order: a directory's entry comes before the
// entries inside it. Returns false to stop the walk (a cancelled search).
using EntrySink = std::function<bool(const DirectoryEntry&)>;

enum class WalkResult {
  kComplete,         // every directory was read
  kDamaged,          // the root was read, some directory or map was not
  kRootUnreadable,   // not even the root directory could be read
  kStopped,          // the sink asked to stop
};

// The bytes of one file as far as its chain or map could be followed.
struct FileData {
  std::vector<unsigned char> bytes;
  // True when the chain or map broke (a file-number mismatch, a link or map
  // entry outside the disk, a loop, a map that ends early, an unreadable
  // sector): BYTES holds what was read up to the break.
  bool damaged = false;
};

// Which member of its family a file system found on a disk is, as far as its
// bytes tell (its table of contents, its boot sector's version byte, its
// entries). kFamily where they do not tell: the family's name alone.
enum class FileSystemVariant : std::uint8_t {
  kFamily,
  kDos1,          // VTOC code 1
  kDos20S,        // VTOC code 2, 707 sectors to use, 128-byte sectors
  kDos20D,        // the same with 256-byte sectors
  kDos25,         // enhanced density: 1010 sectors to use, a second VTOC in sector 1024
  kMyDos,         // a VTOC only MyDOS writes, sub-directories or 16-bit links
  kSparta1,       // version byte $11
  kSparta2,       // version byte $20 (SpartaDOS 2.x/3.x; BW-DOS writes it too)
  kSpartaX,       // version byte $21, or 512-byte sectors
  kLast = kSpartaX,
};

// What a disk's file system tells about the disk as a whole.
struct VolumeFacts {
  FileSystemVariant variant = FileSystemVariant::kFamily;
  // The volume's name as stored (raw bytes, trailing blanks kept off), empty
  // where the file system keeps none.
  std::string volume_name;
  EntryDate volume_date;  // where the file system keeps one
  // Sectors in use and free as the table of contents counts them (clusters
  // counted as the sectors they span); false where it keeps no count.
  bool sector_counts = false;
  std::int64_t used_sectors = 0;
  std::int64_t free_sectors = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // A short name for messages and tests ("DOS 2", "SpartaDOS", ...).
  virtual const char* Name() const = 0;

  // True when the disk's structure checks out as this file system (more than
  // one signature byte: see each file system).
  virtual bool Detect(Disk& disk) const = 0;

  // Hands every listed entry of the disk to SINK. Bounded on any input: no
  // sector map, chain or directory is followed twice, at most kMaxDepth levels
  // below the root are entered, and the sectors read stay within the disk's size.
  virtual WalkResult Walk(Disk& disk, const EntrySink& sink) const = 0;

  // Reads the file whose entry (handed out by Walk on the same disk) is ENTRY.
  // Bounded like the walk: the file's chain or map is followed once, reading
  // no sector twice, and the bytes never exceed what the disk holds. Where a
  // chain must be checked against the rest of the disk (DOS 2 files whose
  // sectors carry file number 0), the chains of the whole disk are followed
  // once more, each sector once, and kept with the disk (Disk::memo) for the
  // files read after. A directory entry gives no bytes and is not damaged.
  virtual FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const = 0;

  // What the disk, on which Detect found this file system and whose walk
  // gave ENTRIES, tells about itself. Reads a few sectors at most; fields
  // that cannot be read stay unknown.
  virtual VolumeFacts Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const = 0;

  // True when the dates of its entries carry the time of day too (the
  // SpartaDOS family); DOS XE keeps the day alone.
  virtual bool KeepsTimeOfDay() const { return false; }
};

// Directories entered below the root at most.
constexpr int kMaxDepth = 15;
// Longest in-image path a hit line shows.
constexpr std::size_t kInImagePathLimit = 50;
// Entries listed from one image at most.
constexpr std::size_t kMaxEntriesPerImage = 100000;

}  // namespace brenvik
