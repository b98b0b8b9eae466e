// The Atari DOS 2 family: DOS 1, 2.0S, 2.0D, 2.5 and MyDOS with sub-directories.
#pragma once

#include "core/fs/file_system.h"

namespace brenvik {

class Dos2FileSystem : public FileSystem {
 public:
  const char* Name() const override { return "DOS 2"; }
  // 128- or 256-byte sectors, room for the root directory (sectors 361-368),
  // and a root directory that looks like one: more entries that fit the disk
  // than entries no DOS 2 writes; an empty one only with a real table of
  // contents (sector 360).
  bool Detect(Disk& disk) const override;
  // The root directory at sector 361 and, depth first, every sub-directory.
  WalkResult Walk(Disk& disk, const EntrySink& sink) const override;
  FileData ReadFile(Disk& disk, const DirectoryEntry& entry) const override;
  VolumeFacts Describe(Disk& disk, const std::vector<DirectoryEntry>& entries) const override;
};

// Where a file stored as the DOS 2 family stores it begins, and how its
// sectors link. LiteDOS keeps its files the same way.
struct LinkedFile {
  std::int64_t first_sector = 0;
  std::uint32_t recorded_sectors = 0;  // the entry's sector count
  // 16-bit links with no file number (MyDOS, flag bit $04); otherwise a
  // 10-bit link below the file number FILE_NUMBER (0..63).
  bool long_links = false;
  unsigned file_number = 0;
  // LiteDOS: a sector with another file number is a warning, not the end of
  // the file: the chain is followed on and the file marked damaged.
  bool file_number_advisory = false;
  // Written by DOS 1 (flag bit $02 clear): byte counts as DOS 1 keeps them.
  bool dos1_counts = false;
  // With DOS1_COUNTS: the counts are DOS 2's after all when the whole chain
  // lacks DOS 1's mark of the last sector (bit 7 of the count byte), as with
  // DOS 2-compatible programs that keep DOS 1's flag. Decided once the chain
  // has been followed.
  bool dos2_counts_unless_marked = false;
};

// Where the file of ENTRY (handed out by Dos2FileSystem::Walk) lies, as the
// plain rule reads it; for a sub-directory, its first sector and sector count.
LinkedFile Dos2LinkedFile(const DirectoryEntry& entry);

// Follows the sector chain of FILE: each sector holds its data and, in its
// last three bytes, the link and the count of data bytes. Ends at link 0; a
// link outside the disk, a sector met twice, a sector that cannot be read
// whole, a file number other than FILE's or a count larger than the sector
// ends it as damaged, with the bytes read before. Reads each sector at most once.
FileData ReadLinkedFile(Disk& disk, const LinkedFile& file);

}  // namespace brenvik
