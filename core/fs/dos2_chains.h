// Sector chains as the DOS 2 family links its files: following one, and the
// two conventions of real disks that the plain rule misreads (files whose
// sectors carry file number 0, DOS 1 entries written with DOS 2 counts).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/fs/file_system.h"
#include "core/image/disk.h"

namespace brenvik {

struct LinkedFile;

// One sector of a chain, its trailer taken apart.
struct ChainSector {
  std::int64_t number = 0;
  const std::vector<unsigned char>* bytes = nullptr;  // the whole sector
  unsigned file_number = 0;  // bits 7-2 of the link's high byte (10-bit links)
  std::int64_t link = 0;     // the next sector; 0 after the last
  unsigned char count_byte = 0;
};

enum class ChainEnd {
  kLastSector,  // a sector with link 0 was reached
  kBroken,      // a link outside the disk, a sector met twice, one not stored whole
  kStopped,     // VISIT asked to stop
};

// Follows the chain from sector FIRST (not 0), handing each sector to VISIT
// in chain order; VISIT returns false to stop. Each sector is read at most
// once, so the walk ends on any input.
ChainEnd FollowChain(Disk& disk, std::int64_t first, bool long_links,
                     const std::function<bool(const ChainSector&)>& visit);

// The data bytes a sector with COUNT_BYTE holds, where ROOM is its data area:
// DOS 2 keeps the plain count; DOS 1 marks the last, short sector with bit 7
// and numbers the full ones 0, 1, 2, ...
std::size_t DataBytesOfSector(unsigned char count_byte, bool dos1_counts, std::size_t room);

// True when COUNT_BYTE carries DOS 1's mark of a file's last sector (bit 7).
inline bool IsDos1LastSectorMark(unsigned char count_byte) { return (count_byte & 0x80) != 0; }

// Some DOS 2-compatible systems write file number 0 into every sector
// (Top DOS on its own disks, the SIO2SD configuration disk, some copiers).
// True, with the file's bytes in BYTES, when FILE (10-bit links; its file
// number is not looked at) is such a file: every sector of its chain carries
// 0, and the chain is intact in every other way: links within the disk and outside the table of contents and the root
// directory (sectors 360-368), no loop, as many sectors as the entry counts,
// every sector full but the last, the last holding 1 to ss-3 bytes, every
// sector marked used in the table of contents, and no sector in the chain of
// another entry of DOS2 (the file system of DISK) or in a sub-directory.
// FILE's count rule holds as ReadLinkedFile applies it. The chains of the
// whole disk are followed once and kept with the disk; the file's own chain
// is read once here.
bool ReadUnnumberedIntactChain(Disk& disk, const LinkedFile& file, const FileSystem& dos2,
                               std::vector<unsigned char>& bytes);

}  // namespace brenvik
